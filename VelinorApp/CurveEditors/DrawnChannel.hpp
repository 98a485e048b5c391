#pragma once
// The 256 values of a .quad channel drawn as control points in the hand
// editor: the same Bezier fit the editor draws, read at every input step by
// its x. Between two neighbouring points the channel stays within their two
// values and runs from one to the other without turning back, so the fit's
// overshoot never adds ink to a flat run or a fall to a rising one.
#include <vector>

namespace app {

// xs are input steps (0 ... 255), ys .quad values, one pair per point in any
// order (a point dragged past its neighbour is taken in x order; of two with
// the same x the first counts). Steps before the first point or after the
// last hold its value. Values are rounded (halves away from zero) and kept
// within 0 ... 65535. No points give no channel.
std::vector<double> drawnChannel(const std::vector<double>& xs, const std::vector<double>& ys);

}  // namespace app
