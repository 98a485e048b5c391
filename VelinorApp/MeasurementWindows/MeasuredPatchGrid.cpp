/*
 * Arranges measured samples as a grid of squares and answers which one lies under the pointer.
 * Control runs in a fixed order: rebuildLayout gives each sample a row and column, layoutPatches
 * turns those cells into rectangles for the current size, and patchAt searches the rectangles for
 * an index that readoutText accepts. The steps share vectors indexed like the samples, so a change
 * to the samples calls for a new layout before the next drawing. The free functions below supply
 * colours, label positions and captions.
 */
#include "VelinorApp/MeasurementWindows/MeasuredPatchGrid.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Linearization/ChartOrderDetection.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {

bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }
// Number characters in the Unicode sense (Nd, Nl, No), as the names are read.
bool isNumber(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }

}  // namespace

// Reads leading letters, then the digits right after them, and ignores what follows: "ab12x" gives
// row "AB" and column 12. A name that starts with a digit or has no digit after its letters gives
// nothing.
std::optional<PatchName> parsePatchName(std::string_view name) {
  const std::u32string points = platform::codePoints(name);
  std::size_t letters = 0;
  while (letters < points.size() && isLetter(points[letters])) ++letters;
  if (letters == 0) return std::nullopt;
  std::size_t end = letters;
  while (end < points.size() && isNumber(points[end])) ++end;
  if (end == letters) return std::nullopt;
  // parseInteger takes ASCII digits only, so other scripts' digits give nothing.
  const auto column = platform::parseInteger(platform::fromCodePoints(points.substr(letters, end - letters)));
  if (!column) return std::nullopt;
  return PatchName{platform::uppercased(platform::fromCodePoints(points.substr(0, letters))), *column};
}

// Length is counted in code points and decides first, so "Z" sorts before "AA", as rows continue
// after the alphabet is used up.
bool compareByLengthThenText(std::string_view first, std::string_view second) {
  const auto a = platform::codePoints(first);
  const auto b = platform::codePoints(second);
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void MeasuredPatchGrid::rebuildLayout() {
  cellForSample.assign(samples.size(), PatchCell{});
  if (samples.empty()) {
    rows = 1;
    columns = 1;
    return;
  }
  std::vector<PatchName> names;
  names.reserve(samples.size());
  for (const auto& sample : samples) {
    auto parsed = parsePatchName(sample.sampleName);
    // One unreadable name is enough to abandon naming: the list stays shorter than the samples,
    // and the test below sends the whole grid to placement by reading order.
    if (!parsed) break;
    names.push_back(std::move(*parsed));
  }
  if (names.size() == samples.size()) {
    std::vector<std::string> labels;
    std::vector<std::int64_t> numbers;
    for (const auto& name : names) {
      labels.push_back(name.rowLabel);
      numbers.push_back(name.column);
    }
    std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
      return compareByLengthThenText(a, b);
    });
    // Unique removes only neighbouring duplicates, so it depends on the sort before it.
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    rows = static_cast<int>(labels.size());
    columns = static_cast<int>(numbers.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The search must use the same ordering as the sort above. Positions are ranks among the
      // values present, so columns 1, 2 and 5 become 0, 1 and 2 with no gap. Samples with the same
      // label and number share one cell.
      const auto row = std::lower_bound(labels.begin(), labels.end(), names[i].rowLabel,
                                        [](const std::string& a, const std::string& b) {
                                          return compareByLengthThenText(a, b);
                                        });
      const auto column = std::lower_bound(numbers.begin(), numbers.end(), names[i].column);
      cellForSample[i] = {static_cast<int>(row - labels.begin()), static_cast<int>(column - numbers.begin())};
    }
    return;
  }
  const auto count = samples.size();
  std::vector<shared::CIELab> labs;
  labs.reserve(count);
  for (const auto& sample : samples) labs.push_back(sample.lab);
  const auto replicates = detectedReplicateCount(labs);
  // Each replicate becomes a row, so 42 samples with 2 replicates give 2 rows of 21, with repeated
  // patches one above the other.
  if (replicates && *replicates >= 2 && count / *replicates >= 1) {
    rows = static_cast<int>(*replicates);
    columns = static_cast<int>(count / *replicates);
  } else {
    // The floating-point root is only a first guess; the two integer loops settle on the smallest
    // side whose square holds the count. Ten samples give 4 columns, and rounding up gives 3 rows.
    auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    while (side * side < count) ++side;
    while (side > 1 && (side - 1) * (side - 1) >= count) --side;
    columns = static_cast<int>(std::max<std::size_t>(side, 1));
    rows = static_cast<int>((count + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
  }
  // Both fallbacks fill the grid row by row in the order of the samples.
  for (std::size_t i = 0; i < count; ++i)
    cellForSample[i] = {static_cast<int>(i / static_cast<std::size_t>(columns)),
                        static_cast<int>(i % static_cast<std::size_t>(columns))};
}

std::string MeasuredPatchGrid::summaryText() const {
  if (samples.empty()) return "No measurements loaded";
  return std::to_string(samples.size()) + (samples.size() == 1 ? " patch" : " patches") + " · " +
         std::to_string(rows) + " × " + std::to_string(columns) + " grid";
}

void MeasuredPatchGrid::layoutPatches(double width, double height) {
  // Squares from an earlier, larger pass would answer the pointer for
  // patches no longer drawn.
  patchRects.assign(samples.size(), PatchRect{});
  if (samples.empty() || rows < 1 || columns < 1) return;
  const double cell = std::floor(std::min(width / columns, height / rows));
  // Written as a negation so that NaN is refused too. The rectangles then keep the default values
  // assigned above.
  if (!(cell >= 1)) return;
  // Whole-unit cells are centred in the space left over. A 4-column, 3-row grid in 200 by 100 has
  // cells of 33 and starts at 34, 0.
  const double originX = std::floor((width - columns * cell) / 2);
  const double originY = std::floor((height - rows * cell) / 2);
  for (std::size_t i = 0; i < samples.size() && i < cellForSample.size(); ++i) {
    const auto& at = cellForSample[i];
    // The half-unit inset and reduced size leave a gap of one unit between neighbours, and a point
    // in that gap is outside both squares.
    patchRects[i] = {originX + at.column * cell + 0.5, originY + at.row * cell + 0.5, cell - 1, cell - 1};
  }
}

std::optional<std::size_t> MeasuredPatchGrid::patchAt(double x, double y) const {
  if (samples.empty()) return std::nullopt;
  // The first match wins, so where samples share a cell the one with the lowest index answers.
  for (std::size_t i = 0; i < patchRects.size() && i < samples.size(); ++i)
    if (patchRects[i].contains(x, y)) return i;
  return std::nullopt;
}

std::optional<std::string> MeasuredPatchGrid::readoutText(std::size_t index) const {
  if (index >= samples.size()) return std::nullopt;
  const auto& sample = samples[index];
  const std::string name = sample.sampleName.empty() ? "—" : sample.sampleName;
  // The read index counts from 0 and is shown from 1. The a and b values carry a sign even when
  // positive, while L does not.
  return " #" + std::to_string(static_cast<long long>(sample.readIndex) + 1) + "  " + name + "   L " +
         platform::formatC("%.2f", sample.lab.L) + "  a " + platform::formatC("%+.2f", sample.lab.a) + "  b " +
         platform::formatC("%+.2f", sample.lab.b) + " ";
}

SRGBComponents patchColor(const shared::CIELab& lab) {
  const auto xyz = labToXYZ(lab.L, lab.a, lab.b);
  return xyzToSRGB(xyz.x, xyz.y, xyz.z);
}

ReadoutOrigin readoutOrigin(double x, double y, double labelWidth, double labelHeight, double boundsWidth,
                            double boundsHeight) {
  ReadoutOrigin origin{x + 12, y + 12};
  // A label that would cross the far edge moves to the other side of the pointer: at x 90, a width
  // of 40 in bounds of 120 would end at 142, so it starts at 38. Each axis is decided separately.
  if (origin.x + labelWidth > boundsWidth) origin.x = x - labelWidth - 12;
  if (origin.y + labelHeight > boundsHeight) origin.y = y - labelHeight - 12;
  return origin;
}

std::string patchGridInfoText(const std::string& summary, const std::optional<std::string>& sourceName) {
  // A missing and an empty source name are treated alike, so no dash is left dangling.
  if (sourceName && !sourceName->empty()) return summary + "   —   " + *sourceName;
  return summary;
}

std::string patchGridTitle(const std::string& title, const std::optional<std::string>& sourceName) {
  if (sourceName && !sourceName->empty()) return title + " — " + *sourceName;
  return title;
}

}  // namespace app
