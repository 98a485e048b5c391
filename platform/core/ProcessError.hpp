/*
 * Carries why a child process did not start: a kind to branch on, the program's path and the
 * system error number, beside the message passed to Error.
 */
#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Error.hpp"

namespace platform {

// A child process that could not be started.
class ProcessError : public Error {
 public:
  enum class Kind { notAbsolute, cannotStart };
  ProcessError(Kind kind, std::filesystem::path executable, int systemError, const std::string& message)
      : Error(message), kind_(kind), executable_(std::move(executable)), systemError_(systemError) {}
  Kind kind() const { return kind_; }
  const std::filesystem::path& executable() const { return executable_; }
  int systemError() const { return systemError_; }

 private:
  Kind kind_;
  std::filesystem::path executable_;
  // An errno value; EINVAL when runProcess itself refuses the request.
  int systemError_;
};

}  // namespace platform
