#pragma once
// Runs a program with administrator rights. The application uses the pkexec
// form; tests inject a runner of their own, since there is no polkit agent.

#include <memory>
#include <string>

namespace platform {

struct ProcessRequest;
struct ProcessResult;

struct AdministratorOutcome {
  // The user dismissed the authentication dialog; nothing ran.
  bool cancelled = false;
  // Authorization was refused or could not be asked for; nothing ran.
  bool notAuthorized = false;
  // The run's result when it ran.
  std::string standardOutput;
  std::string standardError;
  int exitStatus = 0;
};

class AdministratorRunner {
 public:
  virtual ~AdministratorRunner() = default;
  // The prompt says why rights are needed; a runner that cannot show it
  // ignores it. Throws platform::ProcessError when nothing can be started.
  virtual AdministratorOutcome run(const ProcessRequest& request, const std::string& prompt) = 0;
};

// pkexec with an argument vector: pkexec [/usr/bin/env NAME=value...] program
// arguments... Its exit status 126 means the user cancelled and 127 that
// authorization failed.
class PkexecAdministratorRunner : public AdministratorRunner {
 public:
  explicit PkexecAdministratorRunner(std::string pkexecPath = "/usr/bin/pkexec");
  AdministratorOutcome run(const ProcessRequest& request, const std::string& prompt) override;

 private:
  std::string pkexecPath_;
};

}  // namespace platform
