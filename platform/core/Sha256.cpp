/*
 * Computes SHA-256 with Nettle, either in one call over bytes already in memory or step by step
 * through a hasher object. The one-call functions keep their state on the stack, while the hasher
 * owns a heap state that its constructor initialises, updates feed and finishHex closes. Hashing a
 * file feeds the hasher from one buffer that is refilled until the file ends, so memory use does
 * not grow with the file.
 */
#include "platform/core/Sha256.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "platform/core/Error.hpp"
#include "platform/core/FileError.hpp"

// Nettle hashes without any library-wide set-up: a short-lived tool process
// pays for the bytes it hashes, not for loading a provider table.
namespace platform {
namespace {

// Two characters per byte, high half first: 0xAF gives "af".
std::string toHex(const unsigned char* digest, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
  return out;
}

// The header holds the state as void*, so it needs no Nettle include. Uses must cast back to the
// type the constructor allocated; deleting through void* would be undefined.
sha256_ctx* context(void* raw) { return static_cast<sha256_ctx*>(raw); }

}  // namespace

Sha256::Sha256() : context_(new sha256_ctx) { sha256_init(context(context_)); }

Sha256::~Sha256() { delete context(context_); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // An empty span may carry a null pointer, so it is not handed on; skipping it leaves the digest
  // unchanged.
  if (!bytes.empty()) sha256_update(context(context_), bytes.size(), bytes.data());
}

void Sha256::update(std::string_view text) { update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }

std::string Sha256::finishHex() {
  unsigned char digest[SHA256_DIGEST_SIZE];
  sha256_digest(context(context_), SHA256_DIGEST_SIZE, digest);
  return toHex(digest, SHA256_DIGEST_SIZE);
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  sha256_ctx ctx;
  sha256_init(&ctx);
  if (!bytes.empty()) sha256_update(&ctx, bytes.size(), bytes.data());
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest.data());
  return digest;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  const auto digest = sha256(bytes);
  return toHex(digest.data(), digest.size());
}

std::string sha256Hex(std::string_view text) {
  return sha256Hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string sha256HexOfFile(const std::filesystem::path& path) {
  // Non-blocking open and regular files only, as readFile: a FIFO or a device has no end to hash.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw FileError::fromErrno("read", path, errno);
  // Zero-filled, so that st_mode is still 0 after a failed fstat; the branches below use that to
  // tell a failed call from a file of the wrong kind.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // Saved first, because close may overwrite errno.
    const int failure = errno;
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    if (folder) throw FileError::fromErrno("read", path, EISDIR);
    if (info.st_mode != 0) throw FileError::notARegularFile(path);
    throw FileError::fromErrno("read", path, failure);
  }
  Sha256 hasher;
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      // A signal interrupted the call before any byte was read, so the read is repeated.
      if (errno == EINTR) continue;
      const int failure = errno;
      ::close(fd);
      throw FileError::fromErrno("read", path, failure);
    }
    if (count == 0) break;
    // A read may return less than the buffer holds; bytes past count are left over from an earlier
    // piece.
    hasher.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
  }
  ::close(fd);
  return hasher.finishHex();
}

}  // namespace platform
