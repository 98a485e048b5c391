#pragma once
#include <string_view>

namespace app {

// Levels compare by their raw values. `default` is a C++ keyword, so that
// level is `defaultLevel`; it is written "NOTICE".
enum class VLNLogLevel : int { debug = 0, info = 1, defaultLevel = 2, error = 3, fault = 4 };

// The word in the log line: "DEBUG", "INFO", "NOTICE", "ERROR", "FAULT".
std::string_view logLevelWord(VLNLogLevel level);

}  // namespace app
