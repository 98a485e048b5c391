#pragma once

namespace platform {

// The colour encoding in which an ImageContext runs every operation.
// - linear: linear-light sRGB primaries. Averages, scaling and the levels
//   calibration are computed on light, not on encoded values.
// - sRGB: the sRGB-encoded values themselves. Negatives, soft proofs and
//   previews map encoded values through their curves, so they use this one.
// The two give different numbers for the same recipe (an average of black and
// white is 0.5 in sRGB but about 0.735 in linear light, shown encoded).
enum class WorkingSpace { linear, sRGB };

}  // namespace platform
