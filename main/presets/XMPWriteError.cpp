/*
 * Builds the two refusals that the preset writer throws, each with its kind and a message ready to
 * show.
 */
#include "main/presets/XMPWriteError.hpp"

namespace tool {

XMPWriteError XMPWriteError::emptyName() {
  return XMPWriteError(Kind::emptyName,
                       "a preset needs a name — an unnamed preset installs and then cannot be found in the panel");
}

XMPWriteError XMPWriteError::tooManyControlPoints(std::int64_t count, std::int64_t limit, const std::string& curve) {
  XMPWriteError error(Kind::tooManyControlPoints,
                      "the " + curve + " curve has " + std::to_string(count) + " control points, more than the " +
                          std::to_string(limit) +
                          " this preset format holds. Lightroom does not truncate an oversized curve — it silently "
                          "ignores it and keeps whatever curve was applied before, which is worse.");
  // The numbers and curve name are also kept as fields, so callers need not parse the message; for
  // an empty name they stay at 0 and empty.
  error.count_ = count;
  error.limit_ = limit;
  error.curve_ = curve;
  return error;
}

}  // namespace tool
