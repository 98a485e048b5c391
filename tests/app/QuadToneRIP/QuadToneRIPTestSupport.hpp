#pragma once
// Hosts and runners the QuadToneRIP tests install in place of the system's.
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPQueueAdmin.hpp"
#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/Process.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app::testing {

// The real runner with a chosen answer to "is this user an administrator".
class TestHost : public QuadToneRIPHost {
 public:
  std::atomic<bool> administrator{false};
  bool isAdministrator() override { return administrator; }
};

// Records each administrator request and answers as told; "run" executes the
// request for real (without rights), as an authorised run would.
class ScriptedAdministratorRunner : public platform::AdministratorRunner {
 public:
  enum class Answer { cancelled, notAuthorized, exitOne, run, cannotStart };
  Answer answer = Answer::run;
  std::string text;  // what pkexec or the failing run printed
  std::vector<platform::ProcessRequest> requests;
  std::vector<std::string> prompts;

  platform::AdministratorOutcome run(const platform::ProcessRequest& request, const std::string& prompt) override {
    requests.push_back(request);
    prompts.push_back(prompt);
    platform::AdministratorOutcome outcome;
    switch (answer) {
      case Answer::cancelled:
        outcome.cancelled = true;
        outcome.exitStatus = 126;
        break;
      case Answer::notAuthorized:
        outcome.notAuthorized = true;
        outcome.exitStatus = 127;
        outcome.standardOutput = text;
        break;
      case Answer::exitOne:
        outcome.exitStatus = 1;
        outcome.standardOutput = text;
        break;
      case Answer::cannotStart:
        throw platform::ProcessError(platform::ProcessError::Kind::cannotStart, request.executable, 0, "no runner");
      case Answer::run: {
        const platform::ProcessResult result = platform::runProcess(request);
        outcome.exitStatus = result.exitStatus;
        outcome.standardOutput = result.standardOutput;
        outcome.standardError = result.standardError;
        break;
      }
    }
    return outcome;
  }
};

// Installs a host and a runner for one test and puts the built-in ones back.
struct InstalledFakes {
  std::shared_ptr<TestHost> host = std::make_shared<TestHost>();
  std::shared_ptr<ScriptedAdministratorRunner> runner = std::make_shared<ScriptedAdministratorRunner>();
  platform::CupsToolPaths previousPaths = QuadToneRIPQueueAdmin::toolPaths();
  InstalledFakes() {
    QuadToneRIPHost::setCurrent(host);
    QuadToneRIPQueueAdmin::setAdministratorRunner(runner);
  }
  ~InstalledFakes() {
    QuadToneRIPHost::setCurrent(nullptr);
    QuadToneRIPQueueAdmin::setAdministratorRunner(nullptr);
    QuadToneRIPQueueAdmin::setToolPaths(previousPaths);
    QuadToneRIPQueueAdmin::setDeadlineOverride(std::nullopt);
  }
};

}  // namespace app::testing
