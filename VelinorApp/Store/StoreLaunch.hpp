#pragma once
#include <ostream>
#include <string>

namespace app {

// What the launch does with the shared store: opens Sorvane-DN.sqlite in the
// store folder for the source application. A failure is written as
// "Shared store unavailable: " and the error to `out` and to the log; the
// application then runs without a store. Returns whether the store is open.
bool openSharedStoreAtLaunch(const std::string& sourceApp, std::ostream& out);

}  // namespace app
