#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Error.hpp"

namespace platform {

// A file operation that failed. what() names the file and the reason.
class FileError : public Error {
 public:
  enum class Kind {
    notFound, permissionDenied, alreadyExists, notADirectory, isADirectory, noSpace, invalidPath, ioFailed,
    notARegularFile, tooLarge
  };

  FileError(Kind kind, std::filesystem::path path, int systemError, const std::string& message)
      : Error(message), kind_(kind), path_(std::move(path)), systemError_(systemError) {}

  // The error of an operation ("read", "write", "create", "copy", "move",
  // "remove", "trash", "list", "inspect") on a path, from an errno value.
  static FileError fromErrno(const std::string& operation, const std::filesystem::path& path, int systemError);

  // A FIFO, device or socket where a file was expected.
  static FileError notARegularFile(const std::filesystem::path& path);
  // A file above the size a reader takes; `limit` names the limit ("64 MB, the most a process file may be").
  static FileError tooLarge(const std::filesystem::path& path, const std::string& limit);

  Kind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }
  int systemError() const { return systemError_; }

 private:
  Kind kind_;
  std::filesystem::path path_;
  int systemError_;
};

}  // namespace platform
