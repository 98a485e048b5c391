#pragma once
// The profile menu of a placed image: the chrome profiles of the library, a
// file chooser, the library window, "No Correction" and "Use Sheet Default".
// Built anew on every opening; the window's driver integration performs the
// items by their action.
#include "VelinorApp/Sheets/SheetDocument.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ProfileMenuItem {
  enum class State { off, on, mixed };

  std::string title;
  // The action's selector; empty for an item without one.
  std::string action;
  std::optional<std::filesystem::path> representedObject;
  bool separator = false;
  bool enabled = true;
  int indentation = 0;
  State state = State::off;
  std::vector<ProfileMenuItem> submenu;

  static ProfileMenuItem separatorItem();
};

struct ProfileMenu {
  static constexpr const char* chooseTitle = "Choose Profile (.sch / .cube / .sdn / .vlnc)\u2026";

  std::vector<ProfileMenuItem> items;

  // libraryFiles: the library's chrome-profile files in library order; each
  // is read here and an unreadable one gets no item. qtrProfileName counts
  // only while the sheet prints in the QTR positive mode.
  static ProfileMenu build(const SheetDocument& document, const UUID& imageID,
                           const std::vector<std::filesystem::path>& libraryFiles,
                           const std::string& qtrProfileName);
  // The item (at any depth) with that title; null when there is none.
  const ProfileMenuItem* item(const std::string& title) const;
};

}  // namespace app
