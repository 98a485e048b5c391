#include "platform/core/Folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/core/FileError.hpp"

namespace platform {
namespace {

// The XDG rules: an unset, empty or relative value is ignored.
std::filesystem::path xdgFolder(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return homeDirectory() / homeRelative;
}

}  // namespace

std::filesystem::path homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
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
  if (prefix.find('/') != std::string::npos || prefix == "." || prefix == ".." || prefix.find('\0') != std::string::npos)
    throw FileError::fromErrno("create", base / prefix, EINVAL);
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw FileError::fromErrno("create", base / prefix, errno);
  return pattern;  // mkdtemp makes it with mode 0700
}

}  // namespace platform
