#pragma once
// Internal to platform_image: libvips failures become ImageError.
#include <vips/vips8>

#include <string>

#include "platform/image/ImageError.hpp"

namespace platform::imagedetail {

template <class F>
auto translatingVipsErrors(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const vips::VError& e) {
    std::string detail = e.what();
    vips_error_clear();
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    if (detail.find("out of memory") != std::string::npos)
      throw ImageError(ImageError::Kind::tooLarge, "There is not enough memory for the image.");
    // The decoder's own text (libtiff's scanlines, libjpeg's markers) is not for the user.
    throw ImageError(ImageError::Kind::corrupt, "The image data could not be decoded.");
  }
}

}  // namespace platform::imagedetail
