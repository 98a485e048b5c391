/*
 * Answers every query with false, so no render counts as cancelled.
 */
#include "platform/image/internal/VipsErrors.hpp"

namespace platform::imagedetail {

bool renderCancelledOnThisThread() { return false; }

}  // namespace platform::imagedetail
