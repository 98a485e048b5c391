/*
 * Copies, duplicates and renames files as plain bytes, reading a source whole into memory before
 * anything is written. Replacing and creating take separate paths: copyReplacing may overwrite its
 * destination, while duplicate goes through writeExclusively and moves on to the next name when
 * one is taken. A rename takes two steps, renamedName to clean the typed text and rename to move
 * the file.
 */
#include "VelinorApp/ProfileLibrary/ProfileLibraryFiles.hpp"

#include "platform/core/FileError.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace app::ProfileLibraryFiles {
namespace {

// An error, such as a destination that does not exist yet, yields false, so a first copy goes
// ahead.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// Creates the file only when the name is free and writes the bytes into it;
// a failed write removes what it created.
bool writeExclusively(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  // O_EXCL makes the check and the creation one step, so another process cannot take the name in
  // between.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw platform::FileError::fromErrno("copy", file, errno);
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, hence EIO. The code is saved first because close and
      // unlink may overwrite errno.
      const int failure = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(file.c_str());
      throw platform::FileError::fromErrno("copy", file, failure);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int failure = errno;
    ::unlink(file.c_str());
    throw platform::FileError::fromErrno("copy", file, failure);
  }
  return true;
}

}  // namespace

bool copyReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (sameFile(from, to)) return false;
  platform::writeFileAtomically(to, platform::readFile(from));
  return true;
}

std::filesystem::path duplicate(const std::filesystem::path& file) {
  // Read before the loop, so an unreadable source throws before any name is claimed.
  const auto bytes = platform::readFile(file);
  const std::string base = file.stem().string() + " copy";
  const std::string extension = file.extension().string();
  for (long counter = 1;; ++counter) {
    const std::string name = counter == 1 ? base : base + " " + std::to_string(counter);
    const auto candidate = file.parent_path() / (name + extension);
    if (writeExclusively(candidate, bytes)) return candidate;
  }
}

std::optional<std::string> renamedName(const std::string& typed, const std::string& current) {
  std::string name = platform::trimWhitespaceAndNewlines(typed);
  for (char& c : name)
    if (c == '/') c = '-';
  // Compared after cleaning: typing "a/b" for a file named "a-b" counts as no change.
  if (name.empty() || name == current) return std::nullopt;
  return name;
}

std::filesystem::path rename(const std::filesystem::path& file, const std::string& newName) {
  // The extension is appended, not replaced, so "Warm 1.5" with ".sch" becomes "Warm 1.5.sch" and
  // keeps its ".5".
  const auto destination = file.parent_path() / (newName + file.extension().string());
  platform::moveItem(file, destination);
  return destination;
}

}  // namespace app::ProfileLibraryFiles
