#pragma once
#include <string>

#include "platform/core/Error.hpp"

namespace platform {

// Failures of reading, decoding, rendering and writing images. what() is a
// sentence for the user and names the file where there is one.
class ImageError : public Error {
 public:
  enum class Kind {
    fileNotReadable,        // missing, unreadable, or no image in it
    unsupportedFormat,      // an image format this system does not read
    corrupt,                // the bytes do not decode (damaged or truncated)
    unsupportedColorModel,  // a colour model or sample type we cannot convert
    tooLarge,               // over the pixel-count limit
    emptyImage,             // no pixels to render or write
    infiniteExtent,         // a render of an image without bounds
    writeFailed,            // the file could not be written; nothing was replaced
    cancelled,              // the render was cancelled between strips
  };
  ImageError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace platform
