#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Error.hpp"

namespace platform {

// A file operation that failed. what() names the file and the reason.
class FileError : public Error {
 public:
  enum class Kind { notFound, permissionDenied, alreadyExists, notADirectory, isADirectory, noSpace, invalidPath, ioFailed };

  FileError(Kind kind, std::filesystem::path path, int systemError, const std::string& message)
      : Error(message), kind_(kind), path_(std::move(path)), systemError_(systemError) {}

  // The error of an operation ("read", "write", "create", "copy", "move",
  // "remove", "trash", "list", "inspect") on a path, from an errno value.
  static FileError fromErrno(const std::string& operation, const std::filesystem::path& path, int systemError);

  Kind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }
  int systemError() const { return systemError_; }

 private:
  Kind kind_;
  std::filesystem::path path_;
  int systemError_;
};

}  // namespace platform
