#pragma once
#include "platform/core/SystemLog.hpp"

namespace app {

// The sheet output's developer lines: the application's subsystem, category
// "export", system log only (never through VLNLog).
const platform::SystemLog& sheetOutputLog();

}  // namespace app
