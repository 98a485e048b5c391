/*
 * Runs the channel's claim with two callbacks that share one optional notice: the holder-quitting
 * callback creates it, and the stop check pumps it while the wait lasts and reports a pending quit
 * signal.
 */
#include "VelinorApp/Shell/ui/LaunchClaim.hpp"

#include "VelinorApp/Shell/ui/SignalQuit.hpp"
#include "platform/ui/WaitNotice.hpp"

#include <cstdio>
#include <optional>

namespace app {

InstanceChannel::Claim claimAsALaunch(InstanceChannel& channel, const std::vector<std::filesystem::path>& files,
                                      std::function<void(std::vector<std::filesystem::path>)> received,
                                      std::chrono::milliseconds patience) {
  const char* const waiting = "Velinor is quitting; this launch starts once it has ended.";
  // Empty unless the holder is quitting; as a local it goes away on return, whatever the claim's
  // result.
  std::optional<platform::WaitNotice> notice;
  return channel.claim(
      files, std::move(received), patience,
      [&notice] {
        if (notice) platform::WaitNotice::pump();
        return quitSignalPending();
      },
      [&notice, waiting] {
        std::fprintf(stderr, "%s\n", waiting);
        notice.emplace("Velinor", waiting);
      });
}

}  // namespace app
