#pragma once
#include <string>
#include <vector>

namespace app {

// What one alert of the scanned-target window says; the window shows it.
struct ScannedTargetAlert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
};

}  // namespace app
