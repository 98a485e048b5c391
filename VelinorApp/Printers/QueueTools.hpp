#pragma once
// Running the print system's command-line tools and the facts about queues
// and rights that both driver setups need.

#include "platform/print/CupsTools.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

class QueueTools {
 public:
  struct RunResult {
    int status = 0;
    std::string output;
    bool timedOut = false;
  };

  // Every tool run ends within this; past it the run has failed.
  static constexpr std::chrono::seconds defaultTimeout{120};

  // One program by its argument vector under LC_ALL=C and LANG=C, standard
  // error merged, output UTF-8 else ISO Latin 1, trimmed. Status -1 when it
  // cannot start or does not end within the timeout.
  static RunResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout = defaultTimeout);

  // Root, or a member of administratorGroup() (the group the print system
  // lets add printers). True when the facts cannot be read.
  static bool isAdministrator();
  static void setAdministratorGroup(std::string group);  // default "lpadmin"
  static std::string administratorGroup();

  // CUPS takes queue names that begin with "-", and lp, lpadmin and
  // lpoptions read the word after their option as the name whatever it
  // begins with. The drivers' own tools (quadcurves, sorvane-queue) have
  // parsers that are not ours and may read such a name as an option, so it
  // is never handed to them: this is what the user is told instead, naming
  // the queue. None for a name the drivers' tools may be given.
  static std::optional<std::string> driverToolRefusal(const std::string& queueName);

  // The queues being added and every queue with a PPD in the print system's
  // PPD folder, sorted, each once.
  static std::vector<std::string> allQueueNames(const std::vector<platform::QueueDevice>& adding);
};

}  // namespace app
