/*
 * Converts a layout's colour mode to the two optional texts a preset stores and back again, and
 * words the dialogs around presets. colorHandling and applyColorHandling are a pair: both use the
 * same marker values from MediaPresetCapture in place of a profile path, so a change to one needs
 * the same change in the other. The alert builders only fill in requests; showing them and acting
 * on the answer is left to the caller.
 */
#include "VelinorApp/SheetOutput/MediaPresetFlow.hpp"

#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Text.hpp"

namespace app::MediaPresetFlow {

// Gray records neither text, and the absence of a profile is what marks it when read back. An
// intent is recorded only for app-managed colour.
ColorHandling colorHandling(const SheetLayout& layout) {
  ColorHandling handling;
  switch (layout.pixelColorMode) {
    case PixelColorMode::grayGamma22:
      break;
    case PixelColorMode::printerManagedRGB:
      handling.profile = MediaPresetCapture::printerManagedProfile;
      break;
    case PixelColorMode::appManagedRGB:
      handling.profile = layout.colorProfilePath;
      handling.intent = rawValue(layout.colorIntent);
      break;
    case PixelColorMode::unmanagedDeviceRGB:
      handling.profile = MediaPresetCapture::noColorManagementProfile;
      break;
  }
  return handling;
}

std::string initialPresetName(const platform::PrintInfo& info) {
  // An empty media or paper name counts as missing, so the name field is not offered blank while a
  // later choice exists.
  if (auto media = MediaPresetCapture::capture(info).mediaType; media && !media->empty()) return *media;
  if (info.localizedPaperName && !info.localizedPaperName->empty()) return *info.localizedPaperName;
  return defaultPresetName;
}

// A name of nothing but white space gives none, which lets the caller tell it from a usable name.
std::optional<std::string> presetName(const std::string& typed) {
  auto name = platform::trimWhitespaceAndNewlines(typed);
  if (name.empty()) return std::nullopt;
  return name;
}

namespace {

platform::AlertRequest question(std::string message, std::string informative, std::vector<std::string> buttons) {
  platform::AlertRequest alert;
  alert.messageText = std::move(message);
  alert.informativeText = std::move(informative);
  alert.buttons = std::move(buttons);
  return alert;
}

}  // namespace

platform::AlertRequest saveAlert(const std::string& initialName) {
  auto alert = question("Save Media Preset",
                        "Captures the current printer, paper, and driver settings (media type, quality, and the full "
                        "driver ticket) as one named preset.",
                        {"Save", "Cancel"});
  // The suggested name is the field's starting text, with an empty string as its first member.
  alert.textFields = {platform::AlertTextField{"", initialName}};
  return alert;
}

platform::AlertRequest replaceAlert(const std::string& name) {
  return question("Replace \u201C" + name + "\u201D?",
                  "A preset with this name already exists; saving replaces its settings.", {"Replace", "Cancel"});
}

platform::AlertRequest deleteAlert(const std::string& name) {
  return question("Delete preset \u201C" + name + "\u201D?", "This does not change the current print settings.",
                  {"Delete", "Cancel"});
}

platform::AlertRequest mismatchAlert(const std::string& name, const std::vector<std::string>& differences) {
  platform::AlertRequest alert;
  alert.messageText = "Preset no longer matches its saved record";
  std::string lines;
  // Each difference becomes one bulleted line, with the line break put before all but the first.
  for (const auto& line : differences) lines += (lines.empty() ? "\u2022 " : "\n\u2022 ") + line;
  alert.informativeText = "\u201C" + name + "\u201D:\n\n" + lines + "\n\nApplying it may print with the wrong settings.";
  // Cancel comes first here, while the save, replace and delete questions put their action first.
  // Button positions therefore mean different things between these alerts.
  alert.buttons = {"Cancel", "Apply Anyway"};
  return alert;
}

std::string unreadableTicketText(const std::string& name) {
  return "\u201C" + name +
         "\u201D has no readable driver ticket (it may have been saved by a newer version). Delete it and save the "
         "preset again.";
}

// The two markers are compared before the file test, because they share the text field with real
// paths and would otherwise be looked up as files. Only the fallback returns a text; the other
// branches return none.
std::optional<std::string> applyColorHandling(SheetLayout& layout, const std::optional<std::string>& profile,
                                              const std::optional<std::string>& intent,
                                              const std::function<bool(const std::filesystem::path&)>& fileExists) {
  if (!profile) {
    // The gray branch changes the mode alone and leaves the layout's earlier profile path and
    // intent in place.
    layout.pixelColorMode = PixelColorMode::grayGamma22;
  } else if (*profile == MediaPresetCapture::printerManagedProfile) {
    layout.pixelColorMode = PixelColorMode::printerManagedRGB;
    layout.colorProfilePath.reset();
  } else if (*profile == MediaPresetCapture::noColorManagementProfile) {
    layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
    layout.colorProfilePath.reset();
  } else if (fileExists(*profile)) {
    layout.pixelColorMode = PixelColorMode::appManagedRGB;
    layout.colorProfilePath = profile;
    // An absent or unknown intent keeps the one the layout already has, while the profile is still
    // applied.
    if (intent)
      if (auto known = fromRawValue<SorvaneRenderingIntent>(*intent)) layout.colorIntent = *known;
  } else {
    // Clearing the path keeps the layout from pointing at a file that is gone. The mode has to
    // change with it, since app-managed colour is recorded through that path.
    layout.pixelColorMode = PixelColorMode::printerManagedRGB;
    layout.colorProfilePath.reset();
    return "\u201C" + std::filesystem::path(*profile).filename().string() +
           "\u201D is no longer installed \u2014 falling back to Printer Manages Colors. Reinstall the profile to "
           "restore app-managed color.";
  }
  return std::nullopt;
}

}  // namespace app::MediaPresetFlow
