#pragma once
// An unreadable settings file is moved aside (or, when it cannot be, left in
// place and not written) and the settings start empty; the user is told once
// which, and the application log keeps the line.
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"

namespace app {

class VLNLog;

namespace SettingsNotice {

// At launch: when the settings file could not be read, logs it (error, app)
// and shows one alert. Returns whether it did.
bool tellIfUnreadable(platform::UserDefaults& defaults, VLNLog& log, platform::AlertPresenter& alerts);

}  // namespace SettingsNotice
}  // namespace app
