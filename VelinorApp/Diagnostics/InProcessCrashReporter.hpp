#pragma once
// A crash-reporting package inside the process: it catches fatal signals and
// carries one block of custom data into its report. None is installed.

#include <cstdint>
#include <vector>

namespace app {

class InProcessCrashReporter {
 public:
  virtual ~InProcessCrashReporter() = default;
  // Replaces the custom data the next report carries.
  virtual void setCustomData(std::vector<std::uint8_t> bytes) = 0;
};

}  // namespace app
