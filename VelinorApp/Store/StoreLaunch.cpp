#include "VelinorApp/Store/StoreLaunch.hpp"

#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/SystemLog.hpp"

namespace app {

bool openSharedStoreAtLaunch(const std::string& sourceApp, std::ostream& out) {
  try {
    SorvaneStore::shared().configure(sourceApp, SorvaneStore::dnStoreURL());
    return true;
  } catch (const std::exception& error) {
    const std::string line = std::string("Shared store unavailable: ") + error.what();
    out << line << '\n' << std::flush;
    platform::SystemLog("com.Ferrowind.VelinorMaster", "app").error(line);
    return false;
  }
}

}  // namespace app
