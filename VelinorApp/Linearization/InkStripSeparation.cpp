#include "VelinorApp/Linearization/InkStripSeparation.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace app {

namespace {

struct Location {
  std::string row;
  long column = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<Location> parsedLocation(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  while (begin < end && text[begin] == '"') ++begin;
  while (end > begin && text[end - 1] == '"') --end;
  std::size_t split = begin;
  while (split < end && isLetter(text[split])) ++split;
  Location location{text.substr(begin, split - begin), 0};
  const std::string rest = text.substr(split, end - split);
  if (location.row.empty() || rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return std::nullopt;
  const auto column = platform::parseInteger(rest);
  if (!column) return std::nullopt;
  location.column = static_cast<long>(*column);
  return location;
}

std::vector<shared::CIELab> strip(const std::vector<shared::CIELab>& m, InkSeparationLayout layout, std::size_t ink,
                                  std::size_t inks) {
  std::vector<shared::CIELab> patches;
  patches.reserve(inkStripSteps);
  for (std::size_t k = 0; k < inkStripSteps; ++k)
    patches.push_back(layout == InkSeparationLayout::rowMajor ? m[ink * inkStripSteps + k] : m[ink + k * inks]);
  return patches;
}

double roughness(const std::vector<shared::CIELab>& patches) {
  double sum = 0;
  for (std::size_t k = 1; k + 1 < patches.size(); ++k)
    sum += std::fabs(patches[k + 1].L - 2 * patches[k].L + patches[k - 1].L);
  return sum;
}

double meanL(const std::vector<shared::CIELab>& ramp, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += ramp[i].L;
  return sum / static_cast<double>(count);
}

}  // namespace

std::optional<InkSeparationLayout> parseSampleLocations(const std::vector<std::string>& texts, std::size_t c) {
  if (c <= 1 || texts.size() != inkStripSteps * c) return std::nullopt;
  std::vector<Location> locations;
  locations.reserve(texts.size());
  for (const auto& text : texts) {
    auto location = parsedLocation(text);
    if (!location) return std::nullopt;
    locations.push_back(std::move(*location));
  }
  bool rows = true;
  for (std::size_t g = 0; g < c && rows; ++g)
    for (std::size_t k = 0; k < inkStripSteps && rows; ++k) {
      const auto& location = locations[g * inkStripSteps + k];
      rows = location.row == locations[g * inkStripSteps].row && location.column == static_cast<long>(k) + 1;
    }
  bool steps = true;
  for (std::size_t w = 0; w < inkStripSteps && steps; ++w) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < c && steps; ++i) {
      const auto& location = locations[c * w + i];
      steps = location.column == locations[c * w].column && names.insert(location.row).second;
    }
  }
  if (rows == steps) return std::nullopt;
  return rows ? InkSeparationLayout::rowMajor : InkSeparationLayout::strided;
}

InkSeparationLayout inferDNSeparationLayout(const std::vector<shared::CIELab>& m, std::size_t c) {
  if (c <= 1 || m.size() != inkStripSteps * c) return InkSeparationLayout::rowMajor;
  double rowSum = 0;
  double stepSum = 0;
  for (std::size_t e = 0; e < c; ++e) {
    rowSum += roughness(strip(m, InkSeparationLayout::rowMajor, e, c));
    stepSum += roughness(strip(m, InkSeparationLayout::strided, e, c));
  }
  return (stepSum < rowSum || std::isnan(stepSum)) ? InkSeparationLayout::strided : InkSeparationLayout::rowMajor;
}

std::vector<shared::CIELab> orientForDN(const std::vector<shared::CIELab>& ramp, std::size_t /*channel*/) {
  if (ramp.size() <= 5) return ramp;
  const double start = meanL(ramp, 0, 3);
  const double end = meanL(ramp, ramp.size() - 3, 3);
  if (std::fabs(end - start) < 1 || !(start > end)) return ramp;
  return std::vector<shared::CIELab>(ramp.rbegin(), ramp.rend());
}

std::vector<double> smoothedColumn(const std::vector<double>& values) {
  std::vector<double> out = values;
  for (std::size_t i = 1; i + 1 < values.size(); ++i) out[i] = (values[i - 1] + values[i] + values[i + 1]) / 3;
  return out;
}

std::vector<std::vector<shared::CIELab>> separateInks(const std::vector<shared::CIELab>& m,
                                                      std::optional<InkSeparationLayout> hint, bool isDN) {
  const std::size_t n = m.size();
  if (n < inkStripSteps) return {};
  const std::size_t c = n / inkStripSteps;
  InkSeparationLayout layout;
  if (hint) {
    layout = *hint;
  } else if (isDN) {
    layout = inferDNSeparationLayout(m, c);
  } else {
    const double l0 = m[0].L;
    const double l1 = m[1].L;
    const double difference = std::fabs(l0 - (l0 + l1) / 2);
    layout = (difference <= 1.0 || std::isnan(difference)) ? InkSeparationLayout::strided
                                                           : InkSeparationLayout::rowMajor;
  }
  const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(inkStripSteps), 0, 1));
  std::vector<std::vector<shared::CIELab>> ramps;
  ramps.reserve(c);
  for (std::size_t e = 0; e < c; ++e) {
    auto patches = strip(m, layout, e, c);
    if (isDN) patches = orientForDN(patches, e);
    auto columns = labColumns(patches);
    for (auto& column : columns) column = FWInterpolateD::resample(xs, smoothedColumn(column), 1.0 / 101, "Spline");
    ramps.push_back(labTriples(columns));
  }
  return ramps;
}

}  // namespace app
