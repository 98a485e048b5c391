#pragma once
// A private X display (Xvfb) of one screen, with a window manager (openbox)
// on it, for the window tests that need real frames and title bars: a window
// manager adds those only after a window is shown. Both processes end with
// the object.
#include <optional>
#include <string>

#include <sys/types.h>

namespace testsupport {

class VirtualDisplay {
 public:
  // Empty, with the reason, when Xvfb or openbox is not installed or does
  // not start.
  static std::optional<VirtualDisplay> start(int width, int height, std::string& whyNot);
  VirtualDisplay(VirtualDisplay&& other) noexcept;
  VirtualDisplay& operator=(VirtualDisplay&&) = delete;
  ~VirtualDisplay();

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay() = default;
  std::string name_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
};

}  // namespace testsupport
