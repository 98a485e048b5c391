#pragma once
// What the window and menu notifications the action trail reads carry. A
// window is described, never pointed at, so a closed window cannot be
// reached through the trail.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The object of the key-window, will-close and sheet notifications.
struct TrailWindow {
  std::uint64_t identity = 0;  // stable for the window's life, never reused
  std::string title;
  std::optional<std::filesystem::path> representedFile;
  // The content view controller's type name, else the window controller's;
  // empty for neither (the window's own class name is used then).
  std::string controllerTypeName;
  std::string className;
};

// User info "MenuItem" of the menu-did-send-action notification.
struct TrailMenuItem {
  std::string title;
  std::string menuTitle;  // empty when the item belongs to no titled menu
  std::string selector;   // empty when the item has no action
};

}  // namespace app
