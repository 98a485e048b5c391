/*
 * Hashes files and remembers the digests for the life of the process, so that an unchanged file is
 * not read twice. contentHash goes through memoisedDigest, which compares size and modification
 * date with the remembered entry and calls hexDigest when they differ.
 */
#include "VelinorApp/PrintQueue/FileHasher.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Sha256.hpp"

#include <chrono>
#include <map>
#include <mutex>

namespace app {

namespace {

struct DigestMemo {
  struct Entry {
    std::uintmax_t size = 0;
    std::chrono::system_clock::time_point modified;
    std::string digest;
  };
  std::mutex lock;
  std::map<std::string, Entry> entries;
};

DigestMemo& sharedMemo() {
  static DigestMemo memo;
  return memo;
}

}  // namespace

std::optional<std::string> FileHasher::hexDigest(const std::filesystem::path& file) {
  try {
    return platform::sha256HexOfFile(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> FileHasher::memoisedDigest(const std::filesystem::path& file,
                                                      const std::function<std::optional<std::string>()>& compute) {
  std::optional<platform::FileAttributes> attributes;
  // Read before hashing: if the file changes meanwhile, the entry carries the old date and the
  // next call hashes again. Without attributes the digest is still computed, but not remembered.
  try {
    attributes = platform::fileAttributes(file);
  } catch (const std::exception&) {
  }
  auto& memo = sharedMemo();
  const auto key = file.string();
  if (attributes) {
    std::lock_guard guard(memo.lock);
    const auto found = memo.entries.find(key);
    if (found != memo.entries.end() && found->second.size == attributes->size &&
        found->second.modified == attributes->modificationDate)
      return found->second.digest;
  }
  // Runs without the lock, so two threads may hash the same file at once; the later one overwrites
  // the entry.
  auto digest = compute();
  if (digest && attributes) {
    std::lock_guard guard(memo.lock);
    memo.entries[key] = {attributes->size, attributes->modificationDate, *digest};
  }
  return digest;
}

std::optional<std::string> FileHasher::contentHash(const std::filesystem::path& file) {
  return memoisedDigest(file, [&] { return hexDigest(file); });
}

}  // namespace app
