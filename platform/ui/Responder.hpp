#pragma once
#include <string_view>

namespace platform {

// Implemented by widgets (or the controllers that are widgets) that answer
// menu selectors such as "delete:", "print:" or "selectAll:". The menu sends a
// selector to the focus widget of the active window, then up its parents to
// the window, then to the application's responder; the first responder that
// answers `respondsTo` handles it and decides whether the item is enabled.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual bool respondsTo(std::string_view selector) const = 0;
  virtual void perform(std::string_view selector) = 0;
  virtual bool validate(std::string_view /*selector*/) const { return true; }
};

}  // namespace platform
