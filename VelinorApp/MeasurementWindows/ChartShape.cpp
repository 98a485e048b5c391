/*
 * Infers the layout of a chart from its readings alone. ChartShape::detect groups the samples by
 * device value and compares their lightness: first it looks for several channels sharing the same
 * values, then for a scrambled order, and otherwise settles on one channel with replicates.
 * summary puts that result into words. looksLikeInkSeparation works from patch names instead,
 * which splitSampleName divides into a row of letters and a column of digits.
 */
#include "VelinorApp/MeasurementWindows/ChartShape.hpp"

#include "platform/core/Text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace app {

namespace {

// The list must not be empty, as both iterators are dereferenced; the callers check for at least
// two values first.
double spreadOf(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high - *low;
}

bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }
bool hasNumericValue(char32_t c) { return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE; }

}  // namespace

ChartShape ChartShape::detect(const std::vector<shared::DeviceLabSample>& samples) {
  const int n = static_cast<int>(samples.size());
  ChartShape shape;
  if (n < 2) {
    shape.steps = n;
    return shape;
  }
  std::map<int, std::vector<double>> groups;
  for (const auto& sample : samples) groups[sample.device].push_back(sample.lab.L);
  const int distinct = static_cast<int>(groups.size());
  int repeated = 0, spread = 0;
  std::map<std::size_t, int> devicesBySize;
  for (const auto& [device, lightness] : groups) {
    ++devicesBySize[lightness.size()];
    if (lightness.size() > 1) {
      ++repeated;
      // Replicates of one patch should read nearly alike, so a range of 8 L* or more at one device
      // value points to different channels.
      if (spreadOf(lightness) >= 8) ++spread;
    }
  }
  std::size_t modal = 0;
  int modalCount = 0;
  for (const auto& [size, count] : devicesBySize)  // ascending, so ties go to the larger size
    if (count >= modalCount) {
      modal = size;
      modalCount = count;
    }
  const int m = static_cast<int>(modal);

  // At least half of the repeated values must spread. If 21 device values occur 4 times each and
  // spread, the result is 4 channels of 21 steps; group sizes that differ lower the confidence to
  // 0.6.
  if (repeated > 0 && m > 1 && spread * 2 >= repeated) {
    shape.kind = Kind::multiChannel;
    shape.channels = m;
    shape.steps = distinct;
    shape.confidence = modalCount == distinct ? 1.0 : 0.6;
    return shape;
  }

  auto ordered = samples;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& lhs, const auto& rhs) { return lhs.device < rhs.device; });
  int reversals = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const double d1 = ordered[i].lab.L - ordered[i - 1].lab.L;
    const double d2 = ordered[i + 1].lab.L - ordered[i].lab.L;
    // A turn counts when L* moves by at least 1 both before and after it, which keeps small
    // reading noise out.
    if (std::fabs(d1) >= 1 && std::fabs(d2) >= 1 && ((d1 > 0) != (d2 > 0))) ++reversals;
  }
  if (static_cast<double>(reversals) / n > 0.3) {
    shape.isEncoded = true;
    shape.confidence = 0.9;
    // 512 samples become 2 channels of 256 steps; 300 stay one channel of 300.
    if (n >= 256 && n % 256 == 0) {
      shape.channels = n / 256;
      shape.steps = 256;
    } else {
      shape.steps = n;
    }
    shape.kind = shape.channels > 1 ? Kind::multiChannel : Kind::singleChannel;
    return shape;
  }
  shape.kind = Kind::singleChannel;
  shape.steps = distinct;
  // The most frequent group size is the replicate count, here that of repeats which read alike.
  shape.replicates = m < 2 ? 1 : m;
  shape.confidence = 1.0;
  return shape;
}

std::string ChartShape::summary() const {
  const auto text = [](int value) { return std::to_string(value); };
  if (isEncoded) {
    if (channels < 2) return "an encoded " + text(steps) + "-patch chart";
    return "an encoded " + text(channels) + "-channel chart (" + text(steps) + " patches each)";
  }
  switch (kind) {
    case Kind::multiChannel:
      return text(channels) + " channels \u00D7 " + text(steps) + " steps";
    case Kind::singleChannel:
      if (replicates < 2) return "1 channel \u00D7 " + text(steps) + " steps";
      return "1 channel \u00D7 " + text(steps) + " steps (\u00D7" + text(replicates) + " replicates)";
    case Kind::unknown:
      break;
  }
  return "unknown shape";
}

bool looksLikeInkSeparation(const std::vector<shared::LocatedLabSample>& samples) {
  if (samples.size() < 4) return false;
  struct Row {
    std::vector<double> lightness;
    std::set<std::string> columns;
  };
  std::map<std::string, Row> rows;
  for (const auto& sample : samples) {
    const auto parts = splitSampleName(platform::trim(sample.sampleName));
    if (!parts) continue;
    auto& row = rows[parts->first];
    row.lightness.push_back(sample.lab.L);
    // A set, so a patch name that occurs twice adds two lightness values but one column.
    row.columns.insert(parts->second);
  }
  if (rows.size() < 2) return false;
  const auto wide = std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.second.columns.size() >= 2; });
  // The integer division rounds down: of 5 rows, 2 with several columns are enough here, while the
  // spread test below needs 3.
  if (static_cast<std::size_t>(wide) < rows.size() / 2) return false;
  const auto spread = std::count_if(rows.begin(), rows.end(), [](const auto& row) {
    return row.second.lightness.size() >= 2 && spreadOf(row.second.lightness) >= 8;
  });
  return static_cast<double>(spread) / static_cast<double>(rows.size()) >= 0.5;
}

// Works on code points, so a letter of several bytes stays whole. "AB", "12" and "A1b" all give
// nothing.
std::optional<std::pair<std::string, std::string>> splitSampleName(std::string_view name) {
  const std::u32string points = platform::codePoints(name);
  std::size_t letters = 0;
  while (letters < points.size() && isLetter(points[letters])) ++letters;
  if (letters == 0 || letters == points.size()) return std::nullopt;
  for (std::size_t i = letters; i < points.size(); ++i)
    if (!hasNumericValue(points[i])) return std::nullopt;
  return std::pair{platform::fromCodePoints(points.substr(0, letters)), platform::fromCodePoints(points.substr(letters))};
}

}  // namespace app
