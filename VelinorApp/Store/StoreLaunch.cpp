/*
 * Opens the process-wide store at launch and words the messages for one that fails to open or
 * cannot be written. The opening has to come first, because the notice is built from the state it
 * leaves in SorvaneStore::shared(). One flag, cleared at launch and set by the first window that
 * tells, limits the dialog to one showing.
 */
#include "VelinorApp/Store/StoreLaunch.hpp"

#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/SystemLog.hpp"

#include <atomic>

namespace app {

namespace {

std::atomic<bool> readOnlyTold{false};

}  // namespace

std::string readOnlyStoreNotice() {
  auto& store = SorvaneStore::shared();
  const auto database = store.database();
  if (!database || !store.isReadOnly()) return {};
  return "The print history file " + database->path().string() +
         " cannot be written by you, so prints, queued sheets and media presets are not saved. Give yourself "
         "write permission to it (chmod u+w on that file), then restart Velinor.";
}

bool openSharedStoreAtLaunch(const std::string& sourceApp, std::ostream& out) {
  try {
    SorvaneStore::shared().configure(sourceApp, SorvaneStore::dnStoreURL());
  } catch (const std::exception& error) {
    const std::string line = std::string("Shared store unavailable: ") + error.what();
    out << line << '\n' << std::flush;
    platform::SystemLog("com.Ferrowind.VelinorMaster", "app").error(line);
    return false;
  }
  // Reached only with an open store; a failed open returns earlier and leaves the flag unchanged.
  readOnlyTold = false;
  if (const auto notice = readOnlyStoreNotice(); !notice.empty()) {
    const std::string line = "Shared store is read-only: " + notice;
    out << line << '\n' << std::flush;
    platform::SystemLog("com.Ferrowind.VelinorMaster", "app").error(line);
  }
  return true;
}

bool tellReadOnlyStoreOnce(platform::AlertPresenter& alerts) {
  const auto notice = readOnlyStoreNotice();
  // An empty notice returns before the exchange, so it does not use up the one showing. Of two
  // callers at once, only the one that gets the old false goes on.
  if (notice.empty() || readOnlyTold.exchange(true)) return false;
  platform::AlertRequest request;
  request.messageText = "Print History Is Read-Only";
  request.informativeText = notice;
  request.buttons = {"OK"};
  alerts.runModal(request);
  return true;
}

}  // namespace app
