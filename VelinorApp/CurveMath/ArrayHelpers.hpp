#pragma once
// The vector building blocks of the curve code: ramps, decimation, scaling and
// normalisation of arrays of doubles. Every function returns a new array and
// leaves its inputs alone; input outside a function's contract gives an empty
// result rather than a read past an array.

#include <vector>

namespace app {

// count values start + i * step; empty for a negative count.
std::vector<double> ramp(long count, double start, double step);
// ramp from first with step (last - first) / (count - 1).
std::vector<double> linearRamp(long count, double first, double last);
// Filtered decimation: value j = sum of input[j * factor + i] * filter[i].
// An input shorter than the filter comes back unchanged; a factor below 1
// gives an empty result.
std::vector<double> desample(const std::vector<double>& input, const std::vector<double>& filter, long factor);
std::vector<double> scaled(const std::vector<double>& input, double factor);
// (x - min) / (max - min) for every x. Empty and one-element inputs come back
// unchanged; a zero range gives not-a-number values.
std::vector<double> normalizedToUnitRange(const std::vector<double>& input);
// (x - first) / (last - first) for every x; empty for an empty input.
std::vector<double> normalizedBetweenEnds(const std::vector<double>& input);
// count values by linear interpolation at the integer positions 0 ... count - 1
// of the points (positions[i], values[i]); positions ascending. Empty when
// there are no values, fewer positions than values, or a negative count.
std::vector<double> interpolatedAtPositions(const std::vector<double>& values, const std::vector<double>& positions,
                                            long count);

// Clips to 0 ... 65535, the range of a .quad value; not-a-number becomes 0.
double clippedToQuadRange(double value);

}  // namespace app
