#pragma once
// Whole-file reads and writes and the file-manager operations. Every function
// throws platform::FileError on failure.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileError.hpp"

namespace platform {

// What a reader takes of one kind of file. Reads open without blocking and
// accept regular files only, so a FIFO or a device under a file's name is
// refused rather than waited on or read forever; a file above the kind's size
// is refused with an error that names the limit.
struct FileKind {
  const char* name;  // "a process file"
  std::uintmax_t maximumBytes;
};

namespace fileKinds {
inline constexpr FileKind anyFile{"a file", std::uintmax_t{256} << 20};
inline constexpr FileKind processFile{"a process file", std::uintmax_t{64} << 20};
inline constexpr FileKind profile{"a profile", std::uintmax_t{64} << 20};
inline constexpr FileKind measurement{"a measurement file", std::uintmax_t{64} << 20};
inline constexpr FileKind curve{"a curve file", std::uintmax_t{16} << 20};
inline constexpr FileKind settings{"a settings file", std::uintmax_t{16} << 20};
inline constexpr FileKind ppd{"a PPD", std::uintmax_t{16} << 20};
inline constexpr FileKind image{"an image", std::uintmax_t{4096} << 20};
}  // namespace fileKinds

std::vector<std::uint8_t> readFile(const std::filesystem::path& path, const FileKind& kind = fileKinds::anyFile);
// The raw bytes as a string; no decoding.
std::string readFileText(const std::filesystem::path& path, const FileKind& kind = fileKinds::anyFile);
// At most `count` bytes from the start of a regular file; the file's size does not matter.
std::string readFileHead(const std::filesystem::path& path, std::size_t count);
// Throws what readFile would for a file that is not a regular file of at most
// the kind's size; for paths handed to a library that opens them itself.
void checkReadableFile(const std::filesystem::path& path, const FileKind& kind);

// The permissions a file written at path gets: those of the file there, else
// 0666 less the umask.
unsigned newFileMode(const std::filesystem::path& path);

// Writes a temporary file beside the target, syncs it and renames it over the
// target, so readers see the old file or the new one and a failed write leaves
// the old file as it was. An existing file's permissions are kept.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFileAtomically(const std::filesystem::path& path, std::string_view text);

// Several files that must appear together, or not at all: each is written
// beside its target under a hidden temporary name; commit() renames them over
// their targets in order. Whatever is not committed is removed on destruction.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  void stage(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  void stage(const std::filesystem::path& path, std::string_view text);
  void commit();

 private:
  struct File {
    std::filesystem::path temporary;
    std::filesystem::path target;
  };
  std::vector<File> files_;
};

// The partial files of writes that were killed: ".NAME.XXXXXX" beside their
// target. Once per folder and process (the first write there does it), those
// of this user older than a day are removed.
bool isStalePartialFileName(std::string_view name);
void sweepStalePartialFiles(const std::filesystem::path& folder,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Truncates and rewrites the file itself (its identity and links stay).
void writeFileInPlace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFileInPlace(const std::filesystem::path& path, std::string_view text);

// Creates the folder and any missing parents; an existing folder is fine.
void createDirectories(const std::filesystem::path& path);
// Copies a file or a folder tree. Fails when the destination exists.
void copyItem(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves a file or folder, across file systems too. Fails when the destination exists.
void moveItem(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file or a folder tree. Fails when nothing is there.
void removeItem(const std::filesystem::path& path);
// Moves the item into the user's trash ($XDG_DATA_HOME/Trash, in the
// freedesktop.org trash layout) and returns where it went.
std::filesystem::path moveToTrash(const std::filesystem::path& path);

struct FileAttributes {
  std::uintmax_t size = 0;
  std::chrono::system_clock::time_point modificationDate;  // nanosecond resolution
  bool isDirectory = false;
  bool isRegularFile = false;
  bool isSymbolicLink = false;
};

// Attributes of the item itself (a symbolic link is followed; isSymbolicLink
// tells whether the path named one).
FileAttributes fileAttributes(const std::filesystem::path& path);

// The entries of a folder as full paths, sorted by name. Entries whose names
// begin with "." are included only when asked.
std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& path, bool includeHidden = true);

}  // namespace platform
