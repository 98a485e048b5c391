#pragma once
// Reading a measurement file from disk, with or without the open panel.

#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

namespace app {

// The file as the loaders build it from its bytes: nothing when they do not
// decode. Spaces are stripped from every file but .ti3 and .cmxf.
std::optional<MeasurementFile> makeMeasurementFile(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes);

// Reads and decodes the file; on failure shows the generic alert and gives
// nothing. A file read is noted through the recent-document hook.
std::optional<MeasurementFile> loadMeasurementFile(const std::filesystem::path& path,
                                                   const MeasurementAlerts& alerts = MeasurementAlerts());

// "Choose a measurement file" (txt, csv, ti3, cmxf), then the file as above.
// A cancelled panel gives nothing without an alert.
std::optional<MeasurementFile> chooseMeasurementFile(platform::FilePanelPresenter* panels = nullptr,
                                                     const MeasurementAlerts& alerts = MeasurementAlerts());

// Open Recent: the ui layer installs what notes a document; none by default.
using RecentDocumentHook = std::function<void(const std::filesystem::path&)>;
void setRecentDocumentHook(RecentDocumentHook hook);

}  // namespace app
