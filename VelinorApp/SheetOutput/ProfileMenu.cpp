/*
 * Builds the menu as one flat list of items, some with a submenu, from the sheet, one of its
 * images and the library files. Each library file is read to choose its title, action and check
 * mark. The fixed items then follow in an order that the last step of build counts back from.
 * Lookup by title walks the finished tree.
 */
#include "VelinorApp/SheetOutput/ProfileMenu.hpp"

#include "VelinorApp/SheetOutput/ProfileFiles.hpp"

namespace app {

namespace fs = std::filesystem;

ProfileMenuItem ProfileMenuItem::separatorItem() {
  ProfileMenuItem item;
  item.separator = true;
  return item;
}

namespace {

ProfileMenuItem actionItem(std::string title, std::string action, std::optional<fs::path> file = std::nullopt) {
  ProfileMenuItem item;
  item.title = std::move(title);
  item.action = std::move(action);
  item.representedObject = std::move(file);
  return item;
}

// Depth first: an item is tested before its submenu, and the first match wins. "Apply to This
// Image" stands under each correction profile, so looking it up gives the first profile's entry.
// The pointer leads into the given vector and dies when that vector changes.
const ProfileMenuItem* find(const std::vector<ProfileMenuItem>& items, const std::string& title) {
  for (const auto& item : items) {
    if (!item.separator && item.title == title) return &item;
    if (const auto* inner = find(item.submenu, title)) return inner;
  }
  return nullptr;
}

}  // namespace

ProfileMenu ProfileMenu::build(const SheetDocument& document, const UUID& imageID,
                               const std::vector<fs::path>& libraryFiles, const std::string& qtrProfileName) {
  using State = ProfileMenuItem::State;
  const PlacedImage* image = nullptr;
  for (const auto& placed : document.images)
    if (placed.id() == imageID) {
      image = &placed;
      break;
    }

  ProfileMenu menu;
  if (!libraryFiles.empty()) {
    ProfileMenuItem header;
    header.title = "Profile Library";
    header.enabled = false;
    menu.items.push_back(header);
    // Without an image or a profile of its own this stays empty, and an empty optional equals no
    // title, so no correction is marked as on.
    const std::optional<std::string> ownName =
        image && image->profile ? std::optional<std::string>(image->profile->name) : std::nullopt;
    const bool qtrMode = document.layout.outputMode == SheetOutputMode::qtrPositive;
    for (const fs::path& file : libraryFiles) {
      const auto profile = ProfileFiles::readChromeProfile(file);
      if (!profile) continue;
      const std::string title = ProfileFiles::baseName(file);
      ProfileMenuItem item;
      item.indentation = 1;
      if (profile->kind == shared::SorvaneChromeProfile::Kind::correction) {
        item.title = title;
        // The image's own profile goes before the sheet default. With own profile A and default B,
        // A is on and B is mixed; if both are A, it is only on. The match is by file base name.
        if (ownName == title) item.state = State::on;
        else if (document.defaultProfile && document.defaultProfile->name == title) item.state = State::mixed;
        item.submenu = {actionItem("Apply to This Image", "profileMenuLibraryPresetForTile:", file),
                        actionItem("Apply to Whole Sheet", "profileMenuLibraryPresetForSheet:", file)};
      } else {
        item = actionItem(title + " \u2014 QTR quad", "profileMenuLibraryPreset:", file);
        // The assignment above replaced the whole item, so the indentation has to be set again.
        item.indentation = 1;
        if (qtrMode && qtrProfileName == profile->curveName.value_or(title)) item.state = State::on;
      }
      menu.items.push_back(std::move(item));
    }
    menu.items.push_back(ProfileMenuItem::separatorItem());
  }
  menu.items.push_back(actionItem(chooseTitle, "profileMenuChoose:"));
  menu.items.push_back(actionItem("Manage Library\u2026", "profileMenuManageLibrary:"));
  menu.items.push_back(ProfileMenuItem::separatorItem());
  menu.items.push_back(actionItem("No Correction", "profileMenuNone:"));
  menu.items.push_back(actionItem("Use Sheet Default", "profileMenuUseDefault:"));

  if (image) {
    // Counts back from the end: last is "Use Sheet Default", last - 1 "No Correction", last - 4
    // the file chooser. Adding or moving a fixed item above means changing these offsets. A
    // profile with an empty curve stands for "No Correction".
    const std::size_t last = menu.items.size() - 1;
    std::size_t checked = last;  // "Use Sheet Default"
    if (image->profile) checked = image->profile->curve.empty() ? last - 1 : last - 4;
    menu.items[checked].state = State::on;
  }
  return menu;
}

const ProfileMenuItem* ProfileMenu::item(const std::string& title) const { return find(items, title); }

}  // namespace app
