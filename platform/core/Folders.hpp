#pragma once
// Where the system keeps its files on Linux. HOME and the XDG variables are
// read at every call, so a test can point them at a temporary home.

#include <filesystem>
#include <string>

#include "platform/core/DriverRoots.hpp"
#include "platform/core/FileError.hpp"

namespace platform {

// $HOME, or the user database's home folder when HOME is unset.
std::filesystem::path homeDirectory();
// Application Support: $XDG_DATA_HOME, default ~/.local/share.
std::filesystem::path applicationSupportDirectory();
// Caches: $XDG_CACHE_HOME, default ~/.cache.
std::filesystem::path cachesDirectory();
// Preferences: $XDG_CONFIG_HOME, default ~/.config.
std::filesystem::path preferencesDirectory();
// $TMPDIR, default /tmp. Never create predictable names here; use
// makePrivateTemporaryDirectory.
std::filesystem::path temporaryDirectory();

// A new folder only this user can enter (mode 0700) with a unique name that
// begins with the prefix, under temporaryDirectory(). The prefix must be a
// plain name (no "/"); throws platform::FileError otherwise or when the
// folder cannot be made.
std::filesystem::path makePrivateTemporaryDirectory(const std::string& prefix);

// Why no temporary folder could be made in `parent` (errno of mkdtemp), in a
// sentence that names the folder and, when TMPDIR chose it, TMPDIR.
FileError temporaryFolderFailure(const std::filesystem::path& parent, int systemError);

}  // namespace platform
