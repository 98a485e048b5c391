/*
 * Holds the one log object that sheet rendering and printing write through.
 */
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"

namespace app {

// Built on the first call and kept until the process ends, so callers may hold the reference.
const platform::SystemLog& sheetOutputLog() {
  static const platform::SystemLog log(VLNLog::logSubsystem, "export");
  return log;
}

}  // namespace app
