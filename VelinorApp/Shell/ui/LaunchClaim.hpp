#pragma once
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace app {

// This launch's claim as main() makes it: a SIGTERM or SIGINT while it
// waits ends the wait; a wait for a quitting copy says so on standard
// error and in a small window, which a launch from the desktop shows too,
// until the claim is settled. Main thread, once the QApplication exists.
InstanceChannel::Claim claimAsALaunch(InstanceChannel& channel, const std::vector<std::filesystem::path>& files,
                                      std::function<void(std::vector<std::filesystem::path>)> received,
                                      std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace app
