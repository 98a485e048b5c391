/*
 * Writes exported bytes to disk and turns a failed write into a modal warning. saveThroughPanel
 * asks for the place first and then goes through the same writeOrWarn as the text overload.
 */
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

namespace app {

void showCouldNotSaveFile(const CurveFilesServices& services, const std::string& description) {
  platform::AlertRequest request;
  request.messageText = "Could not save file";
  request.informativeText = description;
  request.style = platform::AlertStyle::warning;
  services.alertPresenter().runModal(request);
}

bool writeOrWarn(const CurveFilesServices& services, const std::filesystem::path& file,
                 std::span<const std::uint8_t> bytes) {
  // Only platform::FileError becomes a warning and false; other exceptions pass on to the caller.
  try {
    platform::writeFileAtomically(file, bytes);
    return true;
  } catch (const platform::FileError& error) {
    showCouldNotSaveFile(services, error.what());
    return false;
  }
}

bool writeOrWarn(const CurveFilesServices& services, const std::filesystem::path& file, std::string_view text) {
  return writeOrWarn(services, file, platform::asBytes(text));
}

void saveThroughPanel(const CurveFilesServices& services, const std::string& type, const std::string& suggestedName,
                      std::span<const std::uint8_t> bytes) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.canCreateDirectories = true;
  request.allowedTypes = {type};
  request.suggestedName = suggestedName;
  const auto response = services.panelPresenter().runModal(request);
  // A cancelled panel, or a confirmed one without a path, writes nothing. The result is dropped
  // because a failure has already been shown to the user.
  if (response.confirmed && !response.paths.empty()) writeOrWarn(services, response.paths.front(), bytes);
}

}  // namespace app
