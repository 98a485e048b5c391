#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace app {

// Lower-case hex SHA-256 of a file's content. A process-wide memo, keyed by
// the path as given, skips the read while the file's size and modification
// date (to the nanosecond) are unchanged. Never throws; any failure is none.
// Safe from any thread: the memo's lock is never held while a file is read.
class FileHasher {
 public:
  FileHasher() = delete;

  static std::optional<std::string> contentHash(const std::filesystem::path& file);
  // Reads the whole file in 1 MiB pieces; no memo.
  static std::optional<std::string> hexDigest(const std::filesystem::path& file);
  // The memo step itself: compute runs unless the memo holds a digest for
  // the path with the same size and date; a digest is stored only when both
  // attributes could be read before it was computed.
  static std::optional<std::string> memoisedDigest(const std::filesystem::path& file,
                                                   const std::function<std::optional<std::string>()>& compute);
};

}  // namespace app
