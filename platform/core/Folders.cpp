/*
 * Works out the user's standard folders from environment variables with fallbacks, and creates
 * private temporary folders. The three XDG lookups share one helper that falls back to a path
 * under the home folder, which itself falls back from HOME to the user database and then to "/".
 * Creating a temporary folder takes its base from TMPDIR or /tmp, and a failed mkdtemp hands its
 * errno to the function that builds the error.
 */
#include "platform/core/Folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/FileError.hpp"

namespace platform {
namespace {

// The XDG rules: an unset, empty or relative value is ignored.
std::filesystem::path xdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  // With XDG_CACHE_HOME=cache the value is relative, so HOME=/home/u gives /home/u/.cache; with
  // /fast/cache it is returned as it stands.
  if (value && *value == '/') return value;
  return homeDirectory() / homeRelative;
}

}  // namespace

std::filesystem::path homeDirectory() {
  const char* home = std::getenv("HOME");
  // Unlike the XDG values, any non-empty HOME is taken, without a test for a leading slash.
  if (home && *home) return home;
  // getpwuid_r keeps the entry's strings in this buffer, so pw_dir is valid only while it lives;
  // the returned path is built before it goes. A user without an entry gives result 0 with a null
  // `found`, hence both tests.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::filesystem::path applicationSupportDirectory() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path cachesDirectory() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path preferencesDirectory() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path temporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  if (value && *value == '/') return value;
  return "/tmp";
}

std::filesystem::path makePrivateTemporaryDirectory(const std::string& prefix) {
  const std::filesystem::path base = temporaryDirectory();
  // A slash would move the folder out of the base, and a NUL would cut the pattern short when it
  // is passed as a C string. An empty prefix passes.
  if (prefix.find('/') != std::string::npos || prefix == "." || prefix == ".." || prefix.find('\0') != std::string::npos)
    throw FileError::fromErrno("create", base / prefix, EINVAL);
  // mkdtemp overwrites the six X in place, so this string becomes the result: base /var/tmp and
  // prefix "job-" give /var/tmp/job-XXXXXX, then the real name.
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw temporaryFolderFailure(base, errno);
  return pattern;  // mkdtemp makes it with mode 0700
}

FileError temporaryFolderFailure(const std::filesystem::path& parent, int systemError) {
  const char* variable = std::getenv("TMPDIR");
  // TMPDIR is blamed only when it is absolute and equals the parent, so a folder the caller chose
  // elsewhere isn't attributed to it.
  const bool named = variable && *variable == '/' && parent == std::filesystem::path(variable);
  std::string message = "No temporary folder could be made in \u201c" + parent.string() + "\u201d" +
                        (named ? " (named by TMPDIR)" : "");
  switch (systemError) {
    case ENOENT: message += " because there is no such folder."; break;
    case ENOTDIR: message += " because it is not a folder."; break;
    case EACCES:
    case EPERM: message += " because you don\u2019t have permission to write there."; break;
    case EROFS: message += " because it is on a read-only disk."; break;
    case ENOSPC:
    case EDQUOT: message += " because there isn\u2019t enough space."; break;
    default: {
      // Returns null for a number it doesn't know, which must not reach the string.
      const char* reason = ::strerrordesc_np(systemError);
      message += std::string(": ") + (reason ? reason : "unknown error") + ".";
    }
  }
  // Callers can branch on the kind; EROFS has its own sentence above but shares ioFailed with the
  // remaining errors.
  const FileError::Kind kind = systemError == ENOENT    ? FileError::Kind::notFound
                               : systemError == ENOTDIR ? FileError::Kind::notADirectory
                               : systemError == EACCES || systemError == EPERM ? FileError::Kind::permissionDenied
                               : systemError == ENOSPC || systemError == EDQUOT ? FileError::Kind::noSpace
                                                                                : FileError::Kind::ioFailed;
  return FileError(kind, parent, systemError, message);
}

}  // namespace platform
