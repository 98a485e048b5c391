#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The file moves behind the library's actions. They copy and move whole
// files and never read their content as documents. Each throws
// platform::FileError, whose what() is the sentence the alert shows.
namespace ProfileLibraryFiles {

// Copies `from` over `to`: the bytes go to a hidden temporary file beside
// `to`, which then replaces it, so a failed copy leaves the old file. A
// source that is its own destination is left alone. Returns whether a copy
// was made.
bool copyReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// "<name> copy.<ext>", then "<name> copy 2.<ext>", ... in the file's folder:
// the first free name, claimed exclusively, receives the copy. Returns it.
std::filesystem::path duplicate(const std::filesystem::path& file);

// The new display name a rename asks for: trimmed, every "/" made "-"; none
// when it is empty or the same as `current`.
std::optional<std::string> renamedName(const std::string& typed, const std::string& current);

// Moves the file to "<newName>.<its extension>" beside it; refuses a name
// that is taken (Linux's rename would replace it silently).
std::filesystem::path rename(const std::filesystem::path& file, const std::string& newName);

}  // namespace ProfileLibraryFiles
}  // namespace app
