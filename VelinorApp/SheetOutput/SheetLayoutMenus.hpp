#pragma once
#include "VelinorApp/Printers/ICCProfileInfo.hpp"
#include "VelinorApp/Printers/PrinterDirectory.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// One item of a pop-up menu the layout window builds in code; the window
// turns the list into its controls.
struct LayoutMenuItem {
  enum class Kind { item, separator, section };
  Kind kind = Kind::item;
  std::string title;
  std::optional<std::string> detail;  // smaller, after the title: "  (detail)"
  std::string toolTip;
  bool enabled = true;
  bool bold = false;  // section titles of the colour-mode menu
  int indentation = 0;
  int tag = 0;
  std::optional<std::string> representedPath;  // a profile item's file
  std::vector<LayoutMenuItem> submenu;
  friend bool operator==(const LayoutMenuItem&, const LayoutMenuItem&) = default;

  static LayoutMenuItem separator() {
    LayoutMenuItem item;
    item.kind = Kind::separator;
    return item;
  }
};

namespace SheetLayoutMenus {

inline constexpr int searchAllProfilesTag = 9001;

// The printer pop-up: a missing current printer first, the online entries
// grouped by driver, then the offline ones under a section title.
std::vector<LayoutMenuItem> printerMenu(const std::vector<PrinterEntry>& entries, const std::string& currentPrinter,
                                        bool quadPrintersOnly);
std::vector<LayoutMenuItem> printerItems(const std::vector<PrinterEntry>& entries);
// The media-preset pop-up for these preset names.
std::vector<LayoutMenuItem> mediaPresetMenu(const std::vector<std::string>& presetNames);
// The colour-mode pop-up: the three fixed modes, then application-managed
// profiles (all of them up to 20, else those matching the printer).
std::vector<LayoutMenuItem> colorModeMenu(const std::vector<ICCProfileInfo>& all, const std::string& printerName,
                                          const std::optional<std::string>& layoutProfilePath);

struct IntentItem {
  SorvaneRenderingIntent intent;
  std::string title;
  std::string toolTip;
};
const std::vector<IntentItem>& intents();
int intentPosition(SorvaneRenderingIntent intent);

}  // namespace SheetLayoutMenus
}  // namespace app
