/*
 * Names the levels for the log line; the return after the switch serves a value outside the enum,
 * as NOTICE.
 */
#include "VelinorApp/Diagnostics/VLNLogLevel.hpp"

namespace app {

std::string_view logLevelWord(VLNLogLevel level) {
  switch (level) {
    case VLNLogLevel::debug: return "DEBUG";
    case VLNLogLevel::info: return "INFO";
    case VLNLogLevel::defaultLevel: return "NOTICE";
    case VLNLogLevel::error: return "ERROR";
    case VLNLogLevel::fault: return "FAULT";
  }
  return "NOTICE";
}

}  // namespace app
