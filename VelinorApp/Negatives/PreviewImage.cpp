#include "VelinorApp/Negatives/PreviewImage.hpp"

#include <algorithm>
#include <cmath>

namespace app {

platform::Image previewImage(const platform::Image& image) {
  const double w = image.extent().width;
  const double h = image.extent().height;
  const double longer = std::max(w, h);
  if (!(longer > previewLimit) || !std::isfinite(longer)) return image;
  return image.lanczosScaled(previewLimit / longer, 1.0);
}

}  // namespace app
