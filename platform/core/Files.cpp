/*
 * Reads, writes, copies, moves and trashes files, reporting failures as FileError. Readers share
 * one open that accepts regular files only and one loop that stops just past a size limit. Atomic
 * writes build a synced temporary beside the target and rename it over, either at once or, with
 * StagedFiles, after several files have been prepared. Moving to the trash claims a name with an
 * info file before the item itself is moved. Low-level helpers return errno values so that their
 * callers can clean up before they throw.
 */
#include "platform/core/Files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/core/Folders.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Owns one descriptor and closes it on scope exit; a negative value means none. Moving leaves -1
// behind, so only one object closes it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Returns the errno of a failed close, or 0.
  int close() {
    const int fd = fd_;
    // Cleared before the call so that the destructor doesn't close the same number again, which
    // another thread may have been given by then.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Returns 0 or the errno of the failed write.
int writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the data, so the rest goes round again.
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

mode_t currentUmask() {
  // umask() cannot be read without being set, which races other threads.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        // The value is octal: "0022" becomes 18, that is 022. A missing or unreadable line gives
        // the 022 below.
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool itemExists(const fs::path& path) {
  struct stat info {};
  // lstat doesn't follow links, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

void throwIfMissing(const std::string& operation, const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw FileError::fromErrno(operation, path, errno);
}

// Copies symbolic links as links. The first error is kept for the exception, while the clean-up's
// own result goes to `ignored`.
void copyTree(const fs::path& from, const fs::path& to, const std::string& operation) {
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    std::error_code ignored;
    fs::remove_all(to, ignored);
    throw FileError::fromErrno(operation, from, error.value());
  }
}

// Moves without replacing; returns 0 or the errno.
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS say that the flag isn't supported. Others, such as EEXIST and EXDEV, are
  // answers that the callers act on.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE.
  if (itemExists(to)) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Works byte by byte and keeps slashes: "/a b" becomes "/a%20b", and a byte 0xC3 gives C from its
// upper four bits and 3 from its lower four.
std::string percentEncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return encoded;
}

}  // namespace

namespace {

std::string sizeLimit(const FileKind& kind) {
  // Shifting by 20 divides by 1048576, so 67108864 bytes read as 64 MB.
  return std::to_string(kind.maximumBytes >> 20) + " MB, the most " + kind.name + " may be";
}

// Non-blocking, so a FIFO's open returns at once; then only a regular file passes.
FileDescriptor openRegularFile(const fs::path& path, struct stat& info) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) throw FileError::fromErrno("read", path, errno);
  // Checks the opened descriptor and not the path, so what is checked is what will be read.
  if (::fstat(fd.get(), &info) != 0) throw FileError::fromErrno("read", path, errno);
  if (S_ISDIR(info.st_mode)) throw FileError::fromErrno("read", path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw FileError::notARegularFile(path);
  return fd;
}

// Reads until the end or until more than `limit` bytes came; returns the count read.
template <typename Sink>
std::uintmax_t readInto(int fd, const fs::path& path, std::uintmax_t limit, Sink&& sink) {
  std::uint8_t buffer[65536];
  std::uintmax_t total = 0;
  while (total <= limit) {
    // Asks for up to one byte beyond the limit, which is how a caller tells a file of exactly the
    // limit from a longer one. With a limit of 100 the first request is 101 bytes, and a total of
    // 101 ends the loop.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - total + 1));
    const ssize_t count = ::read(fd, buffer, want);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno("read", path, errno);
    }
    if (count == 0) break;
    sink(buffer, static_cast<std::size_t>(count));
    total += static_cast<std::uintmax_t>(count);
  }
  return total;
}

}  // namespace

std::vector<std::uint8_t> readFile(const fs::path& path, const FileKind& kind) {
  struct stat info {};
  FileDescriptor fd = openRegularFile(path, info);
  // Refuses early on the reported size; the count after reading catches a file that grew or that
  // reports too small a size.
  if (static_cast<std::uintmax_t>(info.st_size) > kind.maximumBytes) throw FileError::tooLarge(path, sizeLimit(kind));
  std::vector<std::uint8_t> bytes;
  // What is on disk, not the size a sparse file claims.
  const auto allocated = static_cast<std::uintmax_t>(info.st_blocks) * 512;
  // A file that claims 50 MB but has 8 blocks allocated reserves 4096 bytes. The vector still
  // grows if more data comes.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), allocated)));
  const auto total = readInto(fd.get(), path, kind.maximumBytes, [&](const std::uint8_t* data, std::size_t count) {
    bytes.insert(bytes.end(), data, data + count);
  });
  if (total > kind.maximumBytes) throw FileError::tooLarge(path, sizeLimit(kind));
  return bytes;
}

std::string readFileText(const fs::path& path, const FileKind& kind) {
  const auto bytes = readFile(path, kind);
  return std::string(bytes.begin(), bytes.end());
}

std::string readFileHead(const fs::path& path, std::size_t count) {
  struct stat info {};
  FileDescriptor fd = openRegularFile(path, info);
  std::string bytes;
  // A count of 0 would wrap round in count - 1.
  if (count == 0) return bytes;
  // readInto() may go one past its limit, so a limit of count - 1 yields at most count bytes: for
  // 16 the limit is 15 and up to 16 come.
  readInto(fd.get(), path, count - 1, [&](const std::uint8_t* data, std::size_t n) {
    bytes.append(reinterpret_cast<const char*>(data), n);
  });
  return bytes;
}

void checkReadableFile(const fs::path& path, const FileKind& kind) {
  struct stat info {};
  FileDescriptor fd = openRegularFile(path, info);
  if (static_cast<std::uintmax_t>(info.st_size) > kind.maximumBytes) throw FileError::tooLarge(path, sizeLimit(kind));
}

// An existing target keeps its permission bits, set-id and sticky included; a new file under umask
// 022 gets 0666 & ~022 = 0644.
unsigned newFileMode(const fs::path& path) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  return 0666 & ~currentUmask();
}

namespace {

// Writes the bytes to a new hidden file beside the target, synced, with the
// target's permissions (or the umask's for a new file). Returns its path.
fs::path writeTemporaryBeside(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") throw FileError::fromErrno("write", path, EINVAL);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  sweepStalePartialFiles(folder);

  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
    throw FileError::fromErrno("write", path, EISDIR);
  const auto mode = static_cast<mode_t>(newFileMode(path));

  // Hidden, unique, and short enough for any file name limit.
  std::string temporary = (folder / ("." + name.substr(0, 200) + ".XXXXXX")).string();
  // Fills in the X's in place, so `temporary` then holds the real name. The file lies in the
  // target's folder because rename can't cross file systems.
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) throw FileError::fromErrno("write", path, errno);

  int failure = writeAll(fd.get(), bytes.data(), bytes.size());
  // mkostemp makes the file for its owner alone; fchmod ignores the umask, which newFileMode() has
  // already applied for a new file.
  if (failure == 0 && ::fchmod(fd.get(), mode) != 0) failure = errno;
  // Synced before the rename, so that after a crash the target's name doesn't lead to data that
  // was never written.
  if (failure == 0 && ::fsync(fd.get()) != 0) failure = errno;
  // Closes in either case but lets an earlier failure stand.
  if (const int closeFailure = fd.close(); failure == 0) failure = closeFailure;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    throw FileError::fromErrno("write", path, failure);
  }
  return temporary;
}

void renameOver(const fs::path& temporary, const fs::path& path) {
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const int failure = errno;
    ::unlink(temporary.c_str());
    throw FileError::fromErrno("write", path, failure);
  }
  // Make the rename itself durable; a failure here cannot be undone anyway.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) (void)::fsync(directory.get());
}

// mkstemp's six characters.
bool isTemporarySuffix(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

// For ".photo.tif.a1B2c3" the target is "photo.tif", whose dot has text on both sides, so it
// matches. For ".bashrc.backup" it is "bashrc", without a dot. The length test keeps the
// subtractions from wrapping.
bool isStalePartialFileName(std::string_view name) {
  // ".NAME.XXXXXX" where NAME has an extension of its own: every file we
  // write has one, while a dot file's own backup (".bashrc.backup") has none.
  if (name.size() < 10 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  if (!isTemporarySuffix(name.substr(name.size() - 6))) return false;
  const auto target = name.substr(1, name.size() - 8);
  const auto dot = target.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < target.size();
}

void sweepStalePartialFiles(const fs::path& folder, std::chrono::system_clock::time_point now) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  std::error_code error;
  const auto key = fs::absolute(folder, error).lexically_normal().string();
  {
    std::lock_guard lock(mutex);
    // A folder is swept once per process. The key is absolute and normalised, so "x/../out" and
    // "out" count as one. The lock covers the claim and not the scan, so other folders needn't
    // wait.
    if (!swept.insert(key).second) return;
  }
  const auto limit = std::chrono::system_clock::to_time_t(now - std::chrono::hours(24));
  fs::directory_iterator entries(folder, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const auto path = entries->path();
    if (!isStalePartialFileName(path.filename().string())) continue;
    struct stat info {};
    // Only regular files of this user qualify; lstat keeps a link from being judged by its target.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (info.st_mtime >= limit) continue;  // perhaps a save still running
    (void)::unlink(path.c_str());
  }
}

void writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
  renameOver(writeTemporaryBeside(path, bytes), path);
}

// After a full commit() the list is empty; otherwise what was staged and not renamed is deleted,
// and those targets stay as they were.
StagedFiles::~StagedFiles() {
  for (const auto& file : files_) (void)::unlink(file.temporary.c_str());
}

void StagedFiles::stage(const fs::path& path, std::span<const std::uint8_t> bytes) {
  files_.push_back({writeTemporaryBeside(path, bytes), path});
}

void StagedFiles::stage(const fs::path& path, std::string_view text) { stage(path, bytesOf(text)); }

// Renames in staging order. An entry leaves the list before its rename, since renameOver() deletes
// the temporary itself on failure. If the second of three fails, the first target is already
// replaced, the third stays staged and the exception goes to the caller.
void StagedFiles::commit() {
  while (!files_.empty()) {
    const auto file = files_.front();
    files_.erase(files_.begin());
    renameOver(file.temporary, file.target);
  }
}

void writeFileAtomically(const fs::path& path, std::string_view text) { writeFileAtomically(path, bytesOf(text)); }

// Truncates and rewrites an existing file, so it stays the same file for hard links and open
// descriptors, but a failure midway leaves it incomplete.
void writeFileInPlace(const fs::path& path, std::span<const std::uint8_t> bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw FileError::fromErrno("write", path, errno);
  int failure = writeAll(fd.get(), bytes.data(), bytes.size());
  if (const int closeFailure = fd.close(); failure == 0) failure = closeFailure;
  if (failure != 0) throw FileError::fromErrno("write", path, failure);
}

void writeFileInPlace(const fs::path& path, std::string_view text) { writeFileInPlace(path, bytesOf(text)); }

void createDirectories(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw FileError::fromErrno("create", path, error.value());
  // A path that exists as something other than a folder is reported as a name already taken.
  if (!fs::is_directory(path, error)) throw FileError::fromErrno("create", path, EEXIST);
}

void copyItem(const fs::path& from, const fs::path& to) {
  throwIfMissing("copy", from);
  if (itemExists(to)) throw FileError::fromErrno("copy", to, EEXIST);
  copyTree(from, to, "copy");
}

void moveItem(const fs::path& from, const fs::path& to) {
  throwIfMissing("move", from);
  const int failure = renameNoReplace(from, to);
  if (failure == 0) return;
  // A taken name is blamed on the destination, other failures on the source.
  if (failure != EXDEV) throw FileError::fromErrno("move", failure == EEXIST ? to : from, failure);
  // The two paths are on different file systems, so copy and then delete. The source is removed
  // only after the copy has succeeded; a failed copy leaves it whole.
  copyTree(from, to, "move");
  std::error_code error;
  fs::remove_all(from, error);
  if (error) throw FileError::fromErrno("move", from, error.value());
}

void removeItem(const fs::path& path) {
  // remove_all treats a missing path as success, so absence is checked first.
  throwIfMissing("remove", path);
  std::error_code error;
  fs::remove_all(path, error);
  if (error) throw FileError::fromErrno("remove", path, error.value());
}

fs::path moveToTrash(const fs::path& path) {
  throwIfMissing("trash", path);
  std::error_code error;
  const fs::path original = fs::absolute(path, error).lexically_normal();
  if (error) throw FileError::fromErrno("trash", path, error.value());
  const fs::path trash = applicationSupportDirectory() / "Trash";
  const fs::path files = trash / "files";
  const fs::path info = trash / "info";
  // The parent comes first, as mkdir makes one level at a time; folders that exist are kept.
  for (const fs::path& folder : {trash, files, info}) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileError::fromErrno("trash", path, errno);
  }

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record =
      "[Trash Info]\nPath=" + percentEncodePath(original.string()) + "\nDeletionDate=" + date + "\n";

  std::string stem = original.filename().string();
  std::string extension;
  // A dot at the start isn't an extension: on a clash ".profile" becomes ".profile.2", while
  // "a.tif" becomes "a.2.tif".
  if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) {
    extension = stem.substr(dot);
    stem.erase(dot);
  }
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string name = attempt == 1 ? stem + extension : stem + "." + std::to_string(attempt) + extension;
    const fs::path infoFile = info / (name + ".trashinfo");
    // The info file is claimed first, with O_EXCL, so two trashers never pick one name.
    FileDescriptor fd(::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      throw FileError::fromErrno("trash", path, errno);
    }
    int failure = writeAll(fd.get(), reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
    if (const int closeFailure = fd.close(); failure == 0) failure = closeFailure;
    if (failure != 0) {
      ::unlink(infoFile.c_str());
      throw FileError::fromErrno("trash", path, failure);
    }
    const fs::path target = files / name;
    failure = renameNoReplace(original, target);
    // The item's name is taken though its info name was free, so the claim is given up and the
    // next number tried.
    if (failure == EEXIST) {
      ::unlink(infoFile.c_str());
      continue;
    }
    // The trash is on another file system, so copy and then delete; the info file goes if either
    // step fails.
    if (failure == EXDEV) {
      try {
        copyTree(original, target, "trash");
        fs::remove_all(original, error);
        if (error) throw FileError::fromErrno("trash", path, error.value());
      } catch (...) {
        ::unlink(infoFile.c_str());
        throw;
      }
      return target;
    }
    if (failure != 0) {
      ::unlink(infoFile.c_str());
      throw FileError::fromErrno("trash", path, failure);
    }
    return target;
  }
  throw FileError::fromErrno("trash", path, EEXIST);
}

FileAttributes fileAttributes(const fs::path& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) throw FileError::fromErrno("inspect", path, errno);
  // For a link, size, date and type come from its target, while isSymbolicLink comes from the link
  // itself; a dangling link throws.
  struct stat info = link;
  if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &info) != 0) throw FileError::fromErrno("inspect", path, errno);
  FileAttributes attributes;
  attributes.size = static_cast<std::uintmax_t>(info.st_size);
  attributes.modificationDate = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                      std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  attributes.isDirectory = S_ISDIR(info.st_mode);
  attributes.isRegularFile = S_ISREG(info.st_mode);
  attributes.isSymbolicLink = S_ISLNK(link.st_mode);
  return attributes;
}

std::vector<fs::path> listDirectory(const fs::path& path, bool includeHidden) {
  std::error_code error;
  fs::directory_iterator it(path, error);
  if (error) throw FileError::fromErrno("list", path, error.value());
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) throw FileError::fromErrno("list", path, error.value());
    const std::string name = it->path().filename().string();
    if (!includeHidden && !name.empty() && name[0] == '.') continue;
    entries.push_back(it->path());
  }
  // A failed increment turns the iterator into the end one, so the loop stops without reaching its
  // own check.
  if (error) throw FileError::fromErrno("list", path, error.value());
  // Plain byte order, whatever the locale: "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return entries;
}

}  // namespace platform
