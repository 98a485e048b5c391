#include "VelinorApp/Diagnostics/SettingsNotice.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"

namespace app {
namespace SettingsNotice {

bool tellIfUnreadable(platform::UserDefaults& defaults, VLNLog& log, platform::AlertPresenter& alerts) {
  const auto notice = defaults.takeUnreadableNotice();
  if (!notice) return false;
  log.log(VLNLogLevel::error, VLNLogCategory::app, *notice);
  platform::AlertRequest request;
  request.messageText = "Settings Could Not Be Read";
  // A file left in place comes back once it can be read; one set aside does not.
  request.informativeText =
      *notice + (defaults.isWritingStopped()
                     ? " Make the file readable again (or move it away yourself), then restart Velinor."
                     : " Windows, folders and choices you had set will need to be set again.");
  request.style = platform::AlertStyle::warning;
  request.buttons = {"OK"};
  alerts.runModal(request);
  return true;
}

}  // namespace SettingsNotice
}  // namespace app
