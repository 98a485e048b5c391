#pragma once
#include "main/PointCurve.hpp"

#include <optional>
#include <string_view>

namespace tool {

// Stored with every curve state. The ledger's curves map ink to ink: input
// and output run from 0 at paper to 1 at full ink. A develop preset maps image
// value, 0 black to 255 white. A negative process prints from a film negative
// whose image value is the print's ink, so its presets mirror the points in
// input. A positive process lays down ink as image value falls, so its presets
// mirror the points in input and output.
enum class ProcessOrientation { positive, negative };

std::string_view rawValue(ProcessOrientation orientation);
// "negative" reads as negative; anything else, NULL included, as positive.
ProcessOrientation processOrientationFromStored(const std::optional<std::string_view>& stored);

// The point curve to write into a develop preset for ink-to-ink points (a
// state's stored points, or a process file's reduced correction); passes on
// the mirroring's failure.
PointCurve presetPoints(ProcessOrientation orientation, const PointCurve& stored);

}  // namespace tool
