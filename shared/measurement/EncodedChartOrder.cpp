/*
 * Decides which way a 256-patch chart was read by comparing the summed colour differences of the
 * readings as they came with those of the transposed grid. Both functions that take samples sort
 * them by read index first; one then returns bare Lab values in patch order, the other the samples
 * with chart names. The two agree: position i of the first result belongs to the patch with letter
 * i % 16 and number i / 16 + 1 in the second.
 */
#include "shared/measurement/EncodedChartOrder.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace shared::EncodedChartOrder {
namespace {

constexpr std::size_t patchCount = side * side;

std::vector<LocatedLabSample> byReadIndex(std::vector<LocatedLabSample> samples) {
  // Samples that share a read index keep their incoming order.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const auto& l, const auto& r) { return l.readIndex < r.readIndex; });
  return samples;
}

std::vector<CIELab> labsOf(const std::vector<LocatedLabSample>& samples) {
  std::vector<CIELab> values;
  values.reserve(samples.size());
  for (const auto& s : samples) values.push_back(s.lab);
  return values;
}

// True when the transposed reading is not smoother (NaN counts as smoother).
bool keepsReadOrder(const std::vector<CIELab>& values) {
  return roughness(transposed(values)) >= roughness(values);
}

}  // namespace

double roughness(const std::vector<CIELab>& values) {
  double sum = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double dL = values[i].L - values[i - 1].L;
    const double da = values[i].a - values[i - 1].a;
    const double db = values[i].b - values[i - 1].b;
    sum += std::sqrt(dL * dL + da * da + db * db);
  }
  return sum;
}

std::vector<CIELab> transposed(const std::vector<CIELab>& values) {
  if (values.size() != patchCount) return values;
  std::vector<CIELab> result(patchCount);
  // Position 1 takes reading 16 and position 16 takes reading 1, so transposing twice restores the
  // input.
  for (std::size_t i = 0; i < patchCount; ++i) result[i] = values[(i % side) * side + i / side];
  return result;
}

bool readsDownColumns(const std::vector<CIELab>& values) {
  return roughness(values) <= roughness(transposed(values));
}

std::optional<std::vector<CIELab>> patchOrdered(const std::vector<LocatedLabSample>& samples) {
  if (samples.size() != patchCount) return std::nullopt;
  auto values = labsOf(byReadIndex(samples));
  if (keepsReadOrder(values)) return values;
  return transposed(values);
}

std::optional<std::vector<LocatedLabSample>> chartLayout(const std::vector<LocatedLabSample>& samples) {
  if (samples.size() != patchCount) return std::nullopt;
  // A single named sample is enough to refuse, so a name that came with a sample is not
  // overwritten.
  for (const auto& s : samples)
    if (!s.sampleName.empty()) return std::nullopt;
  auto sorted = byReadIndex(samples);
  const bool alongRows = !keepsReadOrder(labsOf(sorted));
  static const std::string letters = "ABCDEFGHIJKLMNOP";
  for (std::size_t e = 0; e < sorted.size(); ++e) {
    // Reading 16 becomes B1 when the chart was read along rows, and A2 when the letters run
    // fastest.
    const std::size_t letter = alongRows ? e / side : e % side;
    const std::size_t number = alongRows ? e % side + 1 : e / side + 1;
    sorted[e].sampleName = letters[letter] + std::to_string(number);
  }
  return sorted;
}

}  // namespace shared::EncodedChartOrder
