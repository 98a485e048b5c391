#pragma once
// An unreadable settings file is moved aside and the settings start empty;
// the user is told once, and the application log keeps the line.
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
