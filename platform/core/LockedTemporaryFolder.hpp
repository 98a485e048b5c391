#pragma once
// A private temporary folder that holds a lock for its life. A process that
// is killed (or ends without unwinding) leaves its folders behind; the lock
// lets a later launch tell those from the folders a running process uses,
// whichever copy of the application or user session that is.
//
// The lock is an flock on the file "in-use" inside the folder, taken before
// the file has its name, so a folder that has the file is locked for as long
// as its maker runs. The descriptor is close-on-exec: programs started while
// the folder lives do not keep it locked.

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class LockedTemporaryFolder {
 public:
  static constexpr const char* lockName = "in-use";

  LockedTemporaryFolder() = default;  // none
  LockedTemporaryFolder(const LockedTemporaryFolder&) = delete;
  LockedTemporaryFolder& operator=(const LockedTemporaryFolder&) = delete;
  LockedTemporaryFolder(LockedTemporaryFolder&& other) noexcept;
  LockedTemporaryFolder& operator=(LockedTemporaryFolder&& other) noexcept;
  // Removes the folder with everything in it.
  ~LockedTemporaryFolder();

  // A new folder of mode 0700 named prefix + six random characters in
  // temporaryDirectory(). Throws FileError saying why no folder could be
  // made there (TMPDIR naming something that is not a folder, no permission,
  // no space). The prefix is a plain name.
  static LockedTemporaryFolder make(const std::string& prefix);
  // The same in another folder.
  static LockedTemporaryFolder makeIn(const std::filesystem::path& parent, const std::string& prefix);

  const std::filesystem::path& path() const { return folder_; }
  bool empty() const { return folder_.empty(); }
  // Removes the folder now, then lets go of the lock.
  void remove();

  // Removes this user's folders in `parent` whose names begin with one of
  // the prefixes and that no running process holds. A folder without the
  // lock file (being made this moment, or left by a build before the lock)
  // goes only once it is a minute old. Returns how many went; never throws.
  static int removeAbandoned(const std::filesystem::path& parent, const std::vector<std::string>& prefixes);

 private:
  std::filesystem::path folder_;
  int lockFd_ = -1;
};

}  // namespace platform
