#pragma once
// The classified results of queue-tool runs.

#include <string>
#include <vector>

namespace app {

struct SorvaneRIPQueueAdmin {
  struct Outcome {
    bool succeeded = false;
    // Failed in a way an administrator run may cure; never for a timeout.
    bool needsAdministrator = false;
    std::string output;
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  struct Refusal {
    std::string file;  // last path component
    std::string reason;
    friend bool operator==(const Refusal&, const Refusal&) = default;
  };

  struct InstallReport {
    std::vector<std::string> installed;
    std::vector<Refusal> refused;
    bool popupDeferred = false;
    std::string output;
  };
};

}  // namespace app
