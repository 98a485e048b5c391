#pragma once
// The decisions of the layout window's media presets: the name a new preset
// is offered under, the colour handling a preset records and restores, and
// the questions and warnings of saving, applying and deleting.
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Store/MediaPreset.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/print/PrintInfo.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app::MediaPresetFlow {

inline constexpr const char* defaultPresetName = "New Preset";
inline constexpr const char* unavailableMessage = "Presets unavailable";
inline constexpr const char* unavailableInformative = "The shared Sorvane store is not open.";

// The profile and intent texts a preset or a job records for a layout.
struct ColorHandling {
  std::optional<std::string> profile;
  std::optional<std::string> intent;
};
ColorHandling colorHandling(const SheetLayout& layout);

// The captured media name, else the localized paper name, else the default.
std::string initialPresetName(const platform::PrintInfo& info);
// The typed name trimmed of white space and line breaks; none when empty.
std::optional<std::string> presetName(const std::string& typed);

platform::AlertRequest saveAlert(const std::string& initialName);
platform::AlertRequest replaceAlert(const std::string& name);
platform::AlertRequest deleteAlert(const std::string& name);
platform::AlertRequest mismatchAlert(const std::string& name, const std::vector<std::string>& differences);
std::string unreadableTicketText(const std::string& name);

// Sets the layout's colour handling from recorded profile and intent texts.
// A profile path whose file is gone falls back to printer-managed colour and
// gives the warning's informative text.
std::optional<std::string> applyColorHandling(SheetLayout& layout, const std::optional<std::string>& profile,
                                              const std::optional<std::string>& intent,
                                              const std::function<bool(const std::filesystem::path&)>& fileExists);

}  // namespace app::MediaPresetFlow
