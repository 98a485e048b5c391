/*
 * Builds the layout window's pop-up menus as plain lists of LayoutMenuItem, from printer entries,
 * preset names and profiles passed in by the caller. Each menu function starts a fresh list and
 * appends rows in display order, so the position of a push_back is the position on screen.
 * Separators are added together with the block they divide, which keeps empty blocks from leaving
 * stray lines. The rendering intents are a fixed table instead, and intentPosition gives an index
 * into that same table.
 */
#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"

#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <filesystem>

namespace app::SheetLayoutMenus {

namespace {

// A title row that cannot be chosen, because it is disabled. It serves both as a heading over the
// rows that follow and as the notice shown when there are no printers.
LayoutMenuItem section(std::string title, bool bold = false, int indentation = 0, std::string toolTip = {}) {
  LayoutMenuItem item;
  item.kind = LayoutMenuItem::Kind::section;
  item.title = std::move(title);
  item.enabled = false;
  item.bold = bold;
  item.indentation = indentation;
  item.toolTip = std::move(toolTip);
  return item;
}

LayoutMenuItem plain(std::string title, std::string toolTip = {}) {
  LayoutMenuItem item;
  item.title = std::move(title);
  item.toolTip = std::move(toolTip);
  return item;
}

}  // namespace

// Sorts the entries into three buckets by driver kind and joins the non-empty ones with
// separators. Within a bucket the caller's order is kept. For example, entries of kinds other,
// quadToneRIP, other come out as the quadToneRIP printer, a separator, then the two others in
// their original order.
std::vector<LayoutMenuItem> printerItems(const std::vector<PrinterEntry>& entries) {
  std::vector<std::vector<PrinterEntry>> groups(3);
  for (const auto& e : entries) {
    using K = PrinterDriverKind::Kind;
    const int g = e.kind.kind == K::quadToneRIP || e.kind.kind == K::piezography ? 0
                  : e.kind.kind == K::sorvaneRIP                                ? 1
                                                                                : 2;
    groups[static_cast<std::size_t>(g)].push_back(e);
  }
  std::vector<LayoutMenuItem> items;
  for (const auto& group : groups) {
    if (group.empty()) continue;
    // Testing the output instead of the group index means a separator appears just between two
    // filled groups, even when the first or middle one is empty.
    if (!items.empty()) items.push_back(LayoutMenuItem::separator());
    for (const auto& e : group) items.push_back(plain(e.displayName, e.driverDescription));
  }
  return items;
}

std::vector<LayoutMenuItem> printerMenu(const std::vector<PrinterEntry>& entries, const std::string& currentPrinter,
                                        bool quadPrintersOnly) {
  std::vector<LayoutMenuItem> items;
  // Looks through online and offline entries alike, so a current printer that is merely offline is
  // not also shown as missing; it appears under the Offline title.
  const bool listed = std::any_of(entries.begin(), entries.end(),
                                  [&](const PrinterEntry& e) { return e.displayName == currentPrinter; });
  // Keeps the current choice visible although no entry matches it. An empty name means there is no
  // choice to show.
  if (!currentPrinter.empty() && !listed) {
    LayoutMenuItem item = plain(currentPrinter);
    item.detail = quadPrintersOnly ? "not a quad printer" : "not available";
    items.push_back(item);
    items.push_back(LayoutMenuItem::separator());
  }
  std::vector<PrinterEntry> online, offline;
  for (const auto& e : entries) (e.isOnline ? online : offline).push_back(e);
  auto onlineItems = printerItems(online);
  items.insert(items.end(), onlineItems.begin(), onlineItems.end());
  if (!offline.empty()) {
    // Without online entries no separator is needed here: the title is either the first row or
    // already follows the separator after the missing printer.
    if (!online.empty()) items.push_back(LayoutMenuItem::separator());
    items.push_back(section("Offline"));
    auto offlineItems = printerItems(offline);
    items.insert(items.end(), offlineItems.begin(), offlineItems.end());
  }
  if (entries.empty())
    items.push_back(section(quadPrintersOnly ? "No QuadToneRIP or SorvaneRIP printers installed" : "No printers installed"));
  return items;
}

// Each preset name appears twice when there are presets: once as a direct item and once in the
// Delete Preset submenu, so code handling a choice must tell the two apart by their place and not
// by title. Without presets the menu shrinks to its first item, a separator and the save command.
std::vector<LayoutMenuItem> mediaPresetMenu(const std::vector<std::string>& presetNames) {
  std::vector<LayoutMenuItem> items{plain("Media Preset…")};
  if (!presetNames.empty()) {
    items.push_back(LayoutMenuItem::separator());
    for (const auto& name : presetNames) items.push_back(plain(name));
  }
  items.push_back(LayoutMenuItem::separator());
  items.push_back(plain("Save Current Settings as Preset…"));
  if (!presetNames.empty()) {
    LayoutMenuItem remove = plain("Delete Preset");
    for (const auto& name : presetNames) remove.submenu.push_back(plain(name));
    items.push_back(remove);
  }
  return items;
}

std::vector<LayoutMenuItem> colorModeMenu(const std::vector<ICCProfileInfo>& all, const std::string& printerName,
                                          const std::optional<std::string>& layoutProfilePath) {
  std::vector<LayoutMenuItem> items{
      plain("Grayscale", "Single-channel grayscale, Gray Gamma 2.2. For black and white printing and digital-negatives."),
      plain("Color — Printer Manages Color (normal)",
            "Send as tagged RGB and the printer driver does the color matching.Your tonal edits, correction profiles "
            "and overlays are all applied."),
      plain("Off — No Color Management (targets only)",
            "Raw device values with no matchingFor calibration and profiling targets. Tonal edits, ICC profiles, "
            "borders, labels and trim marks are ignored"),
  };
  // Up to 20 profiles are listed in full, without matching against the printer. With 21 installed
  // and 4 matching, the menu shows those 4 and subset becomes true.
  const auto shown = all.size() <= 20 ? all : ICCProfileInfo::profilesMatchingPrinter(printerName, all);
  // Compares sizes instead of repeating the limit of 20, so a long list whose profiles all match
  // the printer counts as complete. When nothing matches, the managed section is left out, but
  // subset is still true and the search item remains.
  const bool subset = shown.size() < all.size();
  if (!shown.empty()) {
    items.push_back(LayoutMenuItem::separator());
    items.push_back(section(
        "Color — Application Managed", true, 0,
        "The app converts the page to the chosen profile itself (rendering intent and black point compensation) and "
        "sends printer-ready values with the driver's color management off. This is also the route for a QuadToneRIP "
        "or Advanced Black & White ICC profile — what Print Tool calls Application Managed: a grayscale image is "
        "converted through that profile and printed as neutral RGB, with the curve chosen in the QuadToneRIP pane or "
        "the Epson pane in Advanced B&W."));
    if (subset) items.push_back(section(printerName, true, 1));
    for (const auto& p : shown) {
      LayoutMenuItem item = plain(p.name);
      // In a subset the printer's name sits at level 1 as a second heading, so its profiles move
      // to level 2; in a full list they sit directly under the section title at level 1.
      item.indentation = subset ? 2 : 1;
      item.representedPath = p.path;
      items.push_back(item);
    }
  }
  // The layout may use a profile the list above left out, through printer matching or because it
  // is not among the known ones. It gets a row of its own so that the layout's profile is in the
  // menu either way.
  if (layoutProfilePath &&
      std::none_of(shown.begin(), shown.end(), [&](const ICCProfileInfo& p) { return p.path == *layoutProfilePath; })) {
    items.push_back(LayoutMenuItem::separator());
    auto installed = std::find_if(all.begin(), all.end(), [&](const ICCProfileInfo& p) { return p.path == *layoutProfilePath; });
    // Takes the installed profile's name where the path is known, else the file name without its
    // extension: a path ending in Matte.icc shows as Matte.
    LayoutMenuItem item =
        plain(installed != all.end() ? installed->name : std::filesystem::path(*layoutProfilePath).stem().string());
    item.indentation = 1;
    item.representedPath = *layoutProfilePath;
    items.push_back(item);
  }
  if (subset) {
    items.push_back(LayoutMenuItem::separator());
    // The number is the count of all profiles, including those already listed above. The tag lets
    // the window recognise this item without parsing its title, which changes with the count.
    LayoutMenuItem search = plain("Search All Profiles… (" + platform::formatC("%d", static_cast<int>(all.size())) + ")");
    search.tag = searchAllProfilesTag;
    items.push_back(search);
  }
  return items;
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order is what intentPosition reports; reordering the rows changes those
// positions.
const std::vector<IntentItem>& intents() {
  static const std::vector<IntentItem> list{
      {SorvaneRenderingIntent::relativeColorimetric, "Relative Colorimetric",
       "Mainains in-gamut colors exactly, and clips out of gamut color to nearest printable color."},
      {SorvaneRenderingIntent::perceptual, "Perceptual",
       "Compresses all colors to the printable gamut, while keeping the relationships between tones.For images with "
       "saturated colors outside the printer's range."},
      {SorvaneRenderingIntent::saturation, "Saturation",
       "Prioritizes saturated color over accuracy. Intended for charts and graphics."},
      {SorvaneRenderingIntent::absoluteColorimetric, "Absolute Colorimetric",
       "Reproduces exact measured color, including the white point, to simulate another paper."},
  };
  return list;
}

// An intent that is not in the table falls back to position 0, Relative Colorimetric, so the
// result is a valid index in every case.
int intentPosition(SorvaneRenderingIntent intent) {
  const auto& list = intents();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].intent == intent) return static_cast<int>(i);
  return 0;
}

}  // namespace app::SheetLayoutMenus
