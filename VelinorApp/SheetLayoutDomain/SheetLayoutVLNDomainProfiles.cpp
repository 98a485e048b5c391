/*
 * Turns a choice in an image's profile menu, or a profile file picked from disk, into a change on
 * the sheet or a curve for the printer. showProfileMenu stores the image in profileMenuTargetID,
 * and the chosen item comes back later through performProfileMenuItem, whose handlers read that
 * ID. Files then go by extension: "sch" and "vlnc" can end in installAndPresetCurve, while other
 * types become a TileProfile through tileProfile. A correction profile goes to one image or, with
 * no image ID, becomes the sheet's default. Document changes, alerts and panels go through host_.
 */
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "platform/core/AlertRefusal.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <algorithm>

namespace app {

namespace fs = std::filesystem;

namespace {

// An absent ID counts as not on the sheet, so openProfileFile refuses a curve opened without an
// image in the same way as one whose image has been removed.
bool isOnSheet(const SheetDocument& document, const std::optional<UUID>& imageID) {
  return imageID && std::any_of(document.images.begin(), document.images.end(),
                                [&](const PlacedImage& image) { return image.id() == *imageID; });
}

}  // namespace

// ---- the profile menu

bool SheetLayoutVLNDomain::showProfileMenu(const UUID& imageID, const std::any& anchor) {
  // The handlers receive the chosen item but not the image, so the ID must be stored before the
  // menu opens.
  profileMenuTargetID = imageID;
  const ProfileMenu menu = ProfileMenu::build(host_.document(), imageID,
                                              shared::SorvaneChromeProfileLibrary::installedProfiles(), qtrProfileName);
  host_.popUpProfileMenu(menu, anchor);
  return true;
}

// Looks the item's action string up in a table of member pointers and runs the first match. An
// action without a row does nothing, so a new menu action needs both a handler and a row here.
void SheetLayoutVLNDomain::performProfileMenuItem(const ProfileMenuItem& sender) {
  using Action = void (SheetLayoutVLNDomain::*)(const ProfileMenuItem&);
  static const std::pair<const char*, Action> actions[] = {
      {"profileMenuLibraryPreset:", &SheetLayoutVLNDomain::profileMenuLibraryPreset},
      {"profileMenuLibraryPresetForTile:", &SheetLayoutVLNDomain::profileMenuLibraryPresetForTile},
      {"profileMenuLibraryPresetForSheet:", &SheetLayoutVLNDomain::profileMenuLibraryPresetForSheet},
      {"profileMenuChoose:", &SheetLayoutVLNDomain::profileMenuChoose},
      {"profileMenuManageLibrary:", &SheetLayoutVLNDomain::profileMenuManageLibrary},
      {"profileMenuNone:", &SheetLayoutVLNDomain::profileMenuNone},
      {"profileMenuUseDefault:", &SheetLayoutVLNDomain::profileMenuUseDefault}};
  for (const auto& [selector, action] : actions)
    if (sender.action == selector) return (this->*action)(sender);
}

// Takes the full openProfileFile route, so a correction profile asks for its scope and a curve for
// the printer gets installed. The two handlers below skip that question because the menu item has
// already settled the scope.
void SheetLayoutVLNDomain::profileMenuLibraryPreset(const ProfileMenuItem& sender) {
  if (sender.representedObject) openProfileFile(*sender.representedObject, profileMenuTargetID);
}

void SheetLayoutVLNDomain::profileMenuLibraryPresetForTile(const ProfileMenuItem& sender) {
  if (!sender.representedObject) return;
  if (const auto profile = ProfileFiles::readChromeProfile(*sender.representedObject))
    applyCorrectionProfile(*profile, *sender.representedObject, profileMenuTargetID);
}

// Passing nullopt as the image is what makes applyCorrectionProfile write the sheet's default
// instead of one tile.
void SheetLayoutVLNDomain::profileMenuLibraryPresetForSheet(const ProfileMenuItem& sender) {
  if (!sender.representedObject) return;
  if (const auto profile = ProfileFiles::readChromeProfile(*sender.representedObject))
    applyCorrectionProfile(*profile, *sender.representedObject, std::nullopt);
}

void SheetLayoutVLNDomain::profileMenuChoose(const ProfileMenuItem&) {
  if (profileMenuTargetID) chooseProfileFile(*profileMenuTargetID);
}

void SheetLayoutVLNDomain::profileMenuManageLibrary(const ProfileMenuItem&) { host_.showProfileLibrary(); }

// Assigns a real TileProfile that carries just a name and a process kind, whereas
// profileMenuUseDefault passes nullopt. The host has to be able to tell the two apart, so don't
// merge them.
void SheetLayoutVLNDomain::profileMenuNone(const ProfileMenuItem&) {
  TileProfile none;
  none.name = "None";
  none.processKind = ProcessKind::negative;
  host_.assignProfile(none, profileMenuTargetID);
}

void SheetLayoutVLNDomain::profileMenuUseDefault(const ProfileMenuItem&) {
  host_.assignProfile(std::nullopt, profileMenuTargetID);
}

void SheetLayoutVLNDomain::chooseProfileFile(const UUID& imageID) {
  // The image is selected before the panel opens and stays selected when the panel is cancelled.
  host_.selectOnly(imageID);
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Choose a profile (.sch, .cube, .sdn, .vlnc)";
  request.allowedTypes = {"sch", "cube", "sdn", "vlnc"};
  request.startFolder = profilesFolderURL();
  const auto response = host_.runFilePanel(request);
  // A confirmed panel without paths is treated as a cancel, which also keeps front() below from
  // being called on an empty list.
  if (!response.confirmed || response.paths.empty()) return;
  host_.noteRecentDocument(response.paths.front());
  openProfileFile(response.paths.front(), imageID);
}

// ---- profile files

bool SheetLayoutVLNDomain::openProfileFile(const fs::path& file, const std::optional<UUID>& imageID) {
  const std::string extension = ProfileFiles::extension(file);
  if (extension == "sch") {
    const auto profile = ProfileFiles::readChromeProfile(file);
    if (!profile) {
      host_.presentWarning(ProfileFiles::cantReadTitle, ProfileFiles::cantReadChromeProfile);
      return false;
    }
    // Correction profiles change how images are rendered, so they need a scope; the other kinds
    // fall through to be installed as a printer curve.
    if (profile->kind == shared::SorvaneChromeProfile::Kind::correction) {
      platform::AlertRequest alert;
      alert.messageText = "Apply Correction Profile";
      alert.informativeText = ProfileFiles::applyCorrectionInformative(file);
      alert.buttons = {"This Image", "Whole Sheet", "Cancel"};
      // The cases follow the order of alert.buttons: 0 is the image, 1 the sheet, and Cancel at 2
      // lands in default with nothing changed. Reordering the buttons means reordering the cases.
      switch (host_.runAlert(alert)) {
        case 0: return applyCorrectionProfile(*profile, file, imageID);
        case 1: return applyCorrectionProfile(*profile, file, std::nullopt);
        default: return false;
      }
    }
    const auto install = ProfileFiles::curveInstall(*profile, file);
    installAndPresetCurve(install.name, install.quadCurves, install.inkList, install.target, install.measured,
                          install.chromeProfile);
    // True says the file was read and handed on, not that the queue took the curve:
    // installAndPresetCurve returns nothing and tells the user about failures itself.
    return true;
  }
  if (extension == "vlnc") {
    const auto component = ProfileFiles::readInkComponent(file);
    if (!component) {
      host_.presentWarning(ProfileFiles::cantReadTitle, ProfileFiles::cantReadInkComponent);
      return false;
    }
    const auto install = ProfileFiles::curveInstall(*component, file);
    installAndPresetCurve(install.name, install.quadCurves, install.inkList, install.target, install.measured,
                          install.chromeProfile);
    return true;
  }
  const auto profile = tileProfile(file);
  if (!profile) {
    host_.presentWarning(ProfileFiles::cantReadTitle, ProfileFiles::cantReadCurve);
    return false;
  }
  // Say so rather than drop the correction without a word.
  if (!isOnSheet(host_.document(), imageID)) {
    host_.appendStatusNote(ProfileFiles::noImageNote);
    return false;
  }
  host_.assignProfile(*profile, imageID);
  return true;
}

bool SheetLayoutVLNDomain::applyCorrectionProfile(const shared::SorvaneChromeProfile& profile, const fs::path& file,
                                                  const std::optional<UUID>& imageID) {
  // Converted before anything is changed, so a profile without a usable correction curve leaves
  // both the output mode and the profiles as they were.
  const auto tile = ProfileFiles::correctionProfile(profile, file);
  if (!tile) {
    host_.presentWarning(ProfileFiles::cantUseTitle, ProfileFiles::noCorrectionCurve);
    return false;
  }
  if (host_.document().layout.outputMode != SheetOutputMode::negativeFilm)
    host_.applyOutputMode(SheetOutputMode::negativeFilm);
  if (imageID) {
    host_.assignProfile(*tile, imageID);
    return true;
  }
  host_.mutateDocument([&](SheetDocument& d) { d.defaultProfile = *tile; });
  // The default process kind follows the new default profile, so that the two agree.
  host_.mutateDocument([&](SheetDocument& d) { d.defaultProcessKind = tile->processKind; });
  host_.reloadImageQueue();
  host_.updateStatusLine();
  return true;
}

// Process files are read by their own parser; everything else is taken as text holding a lookup
// table. The curve is parsed before its domain is resolved, because resolving may put a question
// to the user, which would be pointless for a file without a curve.
std::optional<TileProfile> SheetLayoutVLNDomain::tileProfile(const fs::path& curveFile) {
  if (ProfileFiles::extension(curveFile) == "sdn") {
    const auto process = ProfileFiles::readProcessFile(curveFile);
    return process ? ProfileFiles::processFileProfile(*process, curveFile) : std::nullopt;
  }
  const auto text = ProfileFiles::readText(curveFile);
  if (!text) return std::nullopt;
  const auto marker = CorrectionDomainMarker::scan(*text);
  auto curve = ProfileFiles::lookupTableCurve(*text);
  if (!curve) return std::nullopt;
  const auto domain = resolveCurveDomain(curveFile, marker);
  if (!domain) return std::nullopt;
  return ProfileFiles::lookupTableProfile(std::move(*curve), curveFile, *domain);
}

// The file's own marker wins, then an earlier answer, and the user is asked last. An unmarked file
// thus brings up the alert the first time and returns the remembered answer the next. A marker
// isn't remembered, since it is read from the text at each opening.
std::optional<CorrectionDomain> SheetLayoutVLNDomain::resolveCurveDomain(const fs::path& file, std::optional<CorrectionDomain> marker) {
  if (marker) return *marker;
  if (const auto remembered = CorrectionDomainMemory::domain(file)) return *remembered;
  platform::AlertRequest alert;
  alert.messageText = "Which way was this curve built?";
  alert.informativeText = ProfileFiles::curveDomainInformative(file);
  alert.buttons = {"Applied to the Negative", "Applied to the Positive"};
  // Button 1 means positive and any other index negative, so a refused alert would also yield a
  // definite answer here. That is why the refusal is tested before the answer is remembered.
  const CorrectionDomain answer = host_.runAlert(alert) == 1 ? CorrectionDomain::positive : CorrectionDomain::negative;
  // Quitting answered for nobody: the file stays unplaced and unremembered.
  if (platform::alertsRefused()) return std::nullopt;
  CorrectionDomainMemory::remember(answer, file);
  return answer;
}

}  // namespace app
