/*
 * Creates temporary folders that stay locked while their owner lives, and sweeps up those whose
 * owner is gone. The object owns both the path and the lock descriptor; moving transfers them, and
 * destruction deletes the folder before releasing the lock. The sweep tries the same lock without
 * waiting, so it passes over folders still in use.
 */
#include "platform/core/LockedTemporaryFolder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/core/FileError.hpp"
#include "platform/core/Folders.hpp"

namespace platform {

namespace fs = std::filesystem;

// The source is left with an empty path and -1, so its destructor does nothing.
LockedTemporaryFolder::LockedTemporaryFolder(LockedTemporaryFolder&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), lockFd_(std::exchange(other.lockFd_, -1)) {}

LockedTemporaryFolder& LockedTemporaryFolder::operator=(LockedTemporaryFolder&& other) noexcept {
  if (this == &other) return *this;
  // The folder held so far is deleted before the new one is taken over; the self-check above keeps
  // a self-move from deleting its own folder.
  remove();
  folder_ = std::exchange(other.folder_, {});
  lockFd_ = std::exchange(other.lockFd_, -1);
  return *this;
}

LockedTemporaryFolder::~LockedTemporaryFolder() { remove(); }

// Can be called repeatedly: a second call finds an empty path and -1. Deletion errors are dropped,
// and the path is forgotten even then.
void LockedTemporaryFolder::remove() {
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
  // Only once the folder is gone: a sweep must not take it while it goes.
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

LockedTemporaryFolder LockedTemporaryFolder::make(const std::string& prefix) {
  return makeIn(temporaryDirectory(), prefix);
}

LockedTemporaryFolder LockedTemporaryFolder::makeIn(const fs::path& parent, const std::string& prefix) {
  if (prefix.empty() || prefix.find('/') != std::string::npos || prefix == "." || prefix == ".." ||
      prefix.find('\0') != std::string::npos)
    throw FileError::fromErrno("create", parent / prefix, EINVAL);
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw temporaryFolderFailure(parent, errno);  // made 0700
  LockedTemporaryFolder folder;
  // From here the object owns the folder, so the throw below also deletes it. The descriptor isn't
  // handed over until the end and has to be closed by hand.
  folder.folder_ = pattern;
  // Locked before it has its name, so a sweep never finds it unlocked.
  const fs::path lock = folder.folder_ / lockName;
  fs::path unnamed = lock;
  unnamed += ".new";
  const int fd = ::open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The order matters: rename keeps the same file, so the lock taken under the ".new" name still
  // holds under the final one.
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::rename(unnamed.c_str(), lock.c_str()) != 0) {
    // Saved first because close may change errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw temporaryFolderFailure(parent, error);
  }
  folder.lockFd_ = fd;
  return folder;
}

int LockedTemporaryFolder::removeAbandoned(const fs::path& parent, const std::vector<std::string>& prefixes) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    const fs::path folder = it->path();
    const std::string name = folder.filename().string();
    bool ours = false;
    // An empty prefix would match every name, so it is skipped.
    for (const auto& prefix : prefixes) ours = ours || (!prefix.empty() && name.starts_with(prefix));
    if (!ours) continue;
    struct stat info {};
    // lstat doesn't follow links, so a symbolic link to a folder fails the directory test and is
    // left alone.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
    const fs::path lock = folder / lockName;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    bool abandoned = false;
    if (fd >= 0) {
      // The kernel drops an flock once its descriptors are closed, including when the process is
      // killed, so getting the lock means no one holds it. Other open errors than ENOENT leave the
      // folder in place.
      abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    } else if (errno == ENOENT) {
      // A folder last modified 30 seconds ago stays, since its maker may be between mkdtemp and
      // the rename; at 90 seconds it goes.
      const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
      abandoned = age > std::chrono::minutes(1);
    }
    if (abandoned) {
      std::error_code ignored;
      // On failure remove_all returns the largest unsigned value, which is above 0, so the error
      // code has to be tested too.
      if (fs::remove_all(folder, ignored) > 0 && !ignored) ++removed;
    }
    // Held until after the deletion, so another sweep running now can't get the lock meanwhile.
    if (fd >= 0) ::close(fd);
  }
  return removed;
}

}  // namespace platform
