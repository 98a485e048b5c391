#pragma once
// The system log of the curve and profile files.
#include "platform/core/SystemLog.hpp"

namespace app {

inline const platform::SystemLog& curveFilesLog() {
  static const platform::SystemLog log("com.Ferrowind.VelinorMaster", "export");
  return log;
}

}  // namespace app
