#pragma once
// Where crash reports would be uploaded. Disabled, without an endpoint, and
// with no operations: reports never leave the machine.

#include <optional>
#include <string>

namespace app {

struct HTTPSink {
  bool isEnabled = false;
  std::optional<std::string> endpoint;
};

}  // namespace app
