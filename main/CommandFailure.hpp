#pragma once
#include "platform/core/Error.hpp"

namespace tool {

// A command's failure: the command line prints "error: " and what() on standard
// error and exits with status 1. Thrown wherever a command gives up, usage
// errors inside a command included.
class CommandFailure : public platform::Error {
 public:
  explicit CommandFailure(const std::string& message) : platform::Error(message) {}
};

}  // namespace tool
