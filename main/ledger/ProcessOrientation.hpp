#pragma once
#include "main/PointCurve.hpp"

#include <optional>
#include <string_view>

namespace tool {

// Stored with every curve state. A negative process prints from a film
// negative, so its presets invert the image: their points are mirrored in input.
enum class ProcessOrientation { positive, negative };

std::string_view rawValue(ProcessOrientation orientation);
// "negative" reads as negative; anything else, NULL included, as positive.
ProcessOrientation processOrientationFromStored(const std::optional<std::string_view>& stored);

// The point curve to write into a develop preset for a state's stored points;
// passes on the mirroring's failure.
PointCurve presetPoints(ProcessOrientation orientation, const PointCurve& stored);

}  // namespace tool
