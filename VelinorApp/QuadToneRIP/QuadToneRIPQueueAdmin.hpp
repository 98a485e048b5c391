#pragma once
// Queue and curve changes as lists of tool runs: run with the user's rights
// tool by tool, or as one shell line with administrator rights. The outcome
// tells success, failure and a refusal for lack of rights apart.
#include "platform/print/CupsTools.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class AdministratorRunner;
}

namespace app {

class QuadToneRIPQueueAdmin {
 public:
  struct Command {
    std::string path;
    std::vector<std::string> arguments;
    friend bool operator==(const Command&, const Command&) = default;

    // Every word single-quoted (an apostrophe becomes '\''), joined by spaces.
    std::string shellLine() const;
    // The tool's file name and the arguments; words with a space, and empty
    // ones, in double quotes. Only shown, never run.
    std::string displayText() const;
  };

  struct RunOutcome {
    bool succeeded = false;
    bool refused = false;
    // None only when the user cancelled the administrator authorisation.
    std::optional<std::string> output;
  };

  // Where lpadmin, lpstat and lpinfo are; a setting, so tests use their own.
  static platform::CupsToolPaths toolPaths();
  static void setToolPaths(platform::CupsToolPaths paths);
  // The runner of administrator requests; pkexec unless one is set.
  static std::shared_ptr<platform::AdministratorRunner> administratorRunner();
  static void setAdministratorRunner(std::shared_ptr<platform::AdministratorRunner> runner);

  // One deadline for every tool run in place of the usual ones (lpadmin and
  // quadcurves 120 s, the rest 30 s); none puts those back.
  static void setDeadlineOverride(std::optional<std::chrono::milliseconds> deadline);

  // lpadmin -p N -P ppd -v uri [-L location] -E; mkdir -p -m 1777 F; cp -f
  // each curve into F/; quadcurves N. None when the name has no curve folder.
  static std::optional<std::vector<Command>> createQueueCommands(const std::string& name,
                                                                 const std::string& ppdPath,
                                                                 const std::string& deviceURI,
                                                                 const std::optional<std::string>& location,
                                                                 const std::vector<std::filesystem::path>& curves);
  static Command removeQueueCommand(const std::string& name);
  static Command quadcurvesCommand(const std::string& name);

  // (succeeded, refused).
  static std::pair<bool, bool> classify(int status, const std::string& output, bool isAdministrator);

  // Tool by tool with the user's rights, stopping at the first failure. A
  // tool that runs past its deadline fails without being a refusal.
  static RunOutcome run(const std::vector<Command>& commands);
  // All commands as one "/bin/sh -c" line joined by " && ", error output
  // merged, through the administrator runner. Blocks until it ends.
  static RunOutcome runAsAdministrator(const std::vector<Command>& commands, const std::string& prompt);
};

}  // namespace app
