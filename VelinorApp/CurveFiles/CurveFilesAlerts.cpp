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

}  // namespace app
