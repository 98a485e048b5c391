/*
 * Rewrites a process request so that pkexec starts it, runs that, and translates the exit status
 * into an outcome. Bad requests throw before anything starts. The original program becomes an
 * argument, preceded by env and its assignments when the request adds environment variables.
 */
#include "platform/core/AdministratorRunner.hpp"

#include "platform/core/Process.hpp"

#include <algorithm>

namespace platform {

PkexecAdministratorRunner::PkexecAdministratorRunner(std::string pkexecPath) : pkexecPath_(std::move(pkexecPath)) {}

AdministratorOutcome PkexecAdministratorRunner::run(const ProcessRequest& request, const std::string&) {
  if (!request.executable.is_absolute()) {
    throw ProcessError(ProcessError::Kind::notAbsolute, request.executable, 0,
                       "The program “" + request.executable.string() + "” is not named by an absolute path.");
  }
  // pkexec clears the environment, so additions travel through env(1) as words.
  ProcessRequest elevated;
  elevated.executable = pkexecPath_;
  if (!request.environmentAdditions.empty()) {
    elevated.arguments.push_back("/usr/bin/env");
    for (const auto& [name, value] : request.environmentAdditions) {
      // env(1) would read anything else as an option or as the command.
      auto isNameCharacter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      };
      // A name needs a letter or underscore first, then letters, digits or underscores: "LC_ALL"
      // passes, while "-i", "1A" and "A=B" do not.
      const bool plainName = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                             std::all_of(name.begin(), name.end(), isNameCharacter);
      // Program arguments are null-terminated, so a null byte would cut the value short.
      if (!plainName || value.find('\0') != std::string::npos)
        throw ProcessError(ProcessError::Kind::cannotStart, request.executable, 0,
                           "The environment variable “" + name + "” cannot be passed to a program.");
      elevated.arguments.push_back(name + "=" + value);
    }
  }
  // The program must follow the assignments, because env takes the first word that is not one as
  // its command.
  elevated.arguments.push_back(request.executable.string());
  elevated.arguments.insert(elevated.arguments.end(), request.arguments.begin(), request.arguments.end());
  elevated.mergeStderr = request.mergeStderr;
  elevated.timeout = request.timeout;

  const ProcessResult result = runProcess(elevated);
  AdministratorOutcome outcome;
  outcome.exitStatus = result.exitStatus;
  outcome.standardOutput = result.standardOutput;
  outcome.standardError = result.standardError;
  // Output and status are copied in these cases as well.
  outcome.cancelled = result.exitStatus == 126;
  outcome.notAuthorized = result.exitStatus == 127;
  return outcome;
}

}  // namespace platform
