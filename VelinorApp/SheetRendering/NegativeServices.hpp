#pragma once
#include <optional>
#include <vector>

#include "VelinorApp/Sheets/ImageEdits.hpp"
#include "platform/image/Image.hpp"

// What the sheet renderer needs of the negative renderer: gray conversion,
// mirroring, inversion and a curve in percent as a colour map. Kept behind
// this header so the renderer does not depend on how the negatives window
// builds its own.
namespace app::negative {

// Red, green and blue all become the Rec. 709 luminance; alpha kept.
platform::Image desaturate(const platform::Image& image);
// x becomes width − x (an extent starting at 0 keeps its place).
platform::Image mirrored(const platform::Image& image);
// Entry i (percent, limited to 0…100) answers input i / (n − 1); an empty
// curve leaves the image unchanged.
platform::Image applyCurve(const std::vector<double>& curve, const platform::Image& image);
// Gray, mirrored when asked, inverted, then through the curve when it has values.
platform::Image renderNegative(const platform::Image& image, bool mirror, const std::optional<std::vector<double>>& curve);
// Neutral edits leave the image unchanged.
platform::Image applyImageEdits(const ImageEdits& edits, const platform::Image& image);

}  // namespace app::negative
