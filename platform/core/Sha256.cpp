#include "platform/core/Sha256.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "platform/core/Error.hpp"
#include "platform/core/FileError.hpp"

namespace platform {
namespace {

std::string toHex(const unsigned char* digest, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
  return out;
}

EVP_MD_CTX* context(void* raw) { return static_cast<EVP_MD_CTX*>(raw); }

// Hashing needs no system OpenSSL configuration; reading it costs a
// short-lived tool process more than the hash itself.
const EVP_MD* sha256Digest() {
  static const EVP_MD* digest = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return EVP_sha256();
  }();
  return digest;
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context(context_), sha256Digest(), nullptr) != 1) {
    EVP_MD_CTX_free(context(context_));
    throw Error("SHA-256 is not available.");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context(context_)); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(context(context_), bytes.data(), bytes.size());
}

void Sha256::update(std::string_view text) { update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}); }

std::string Sha256::finishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context(context_), digest, &size);
  return toHex(digest, size);
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, sha256Digest(), nullptr);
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError::fromErrno("read", path, errno);
  Sha256 hasher;
  std::vector<std::uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      const int failure = errno;
      ::close(fd);
      throw FileError::fromErrno("read", path, failure);
    }
    if (count == 0) break;
    hasher.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
  }
  ::close(fd);
  return hasher.finishHex();
}

}  // namespace platform
