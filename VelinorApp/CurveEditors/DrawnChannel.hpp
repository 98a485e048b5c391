#pragma once
// The 256 values of a .quad channel drawn as control points in the hand
// editor, read at every input step by its x: a piecewise cubic through the
// points with the slopes of the editor's Bezier fit, each limited so that
// between two neighbouring points the channel runs from one value to the
// other without turning back (monotone cubic interpolation). A run of equal
// points stays flat and a rising drawing never falls, where the plain fit
// would overshoot and put ink into a flat run.
#include <vector>

namespace app {

// A channel and the points it was loaded as (in the same units as the drawn
// points): where two neighbouring loaded points are both still in place, the
// steps between them keep the channel's own values, so only what was drawn
// changes.
struct LoadedChannel {
  std::vector<double> values;
  std::vector<double> xs, ys;
};

// xs are input steps (0 ... 255), ys .quad values, one pair per point in any
// order (a point dragged past its neighbour is taken in x order; of two with
// the same x the first counts). Steps before the first point or after the
// last hold its value. Drawn values are rounded (halves away from zero) and
// kept within 0 ... 65535; kept loaded values stay as loaded. No points give
// no channel.
std::vector<double> drawnChannel(const std::vector<double>& xs, const std::vector<double>& ys,
                                 const LoadedChannel* loaded = nullptr);

}  // namespace app
