/*
 * Holds the pixel limit in one process-wide atomic, so threads may read and change it;
 * non-positive settings become 1.
 */
#include "platform/image/ImageLimits.hpp"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::int64_t> limit{ImageLimits::defaultMaximumPixelCount};
}

std::int64_t ImageLimits::maximumPixelCount() { return limit.load(); }
void ImageLimits::setMaximumPixelCount(std::int64_t pixels) { limit.store(pixels > 0 ? pixels : 1); }

}  // namespace platform
