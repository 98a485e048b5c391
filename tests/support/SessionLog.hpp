#pragma once
#include "platform/core/SystemLog.hpp"

#include <algorithm>
#include <string_view>

namespace testsupport {

// How many lines this process has logged so far (trace lines too) hold
// `text`; compared before and after a step, it tells what the step logged.
inline long sessionLogLinesWith(std::string_view text) {
  const auto lines = platform::sessionLogLines();
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace testsupport
