#pragma once
// Keeps the system from idle sleep while a token lives: logind's "idle" lock,
// held by a systemd-inhibit child that ends with the token or with this
// process. Silent where logind or the tool is absent.
#include <memory>
#include <string>

namespace platform {

class IdleInhibitor {
 public:
  // Null when no inhibitor could be started.
  static std::shared_ptr<void> begin(const std::string& reason);
};

}  // namespace platform
