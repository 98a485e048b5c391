/*
 * Packs a folder into a zip archive, lists the entries of one and reads a single entry into
 * memory, all through libzip. The calls share no state: each opens the archive for itself, and a
 * handle that closes itself cleans up when an exception is thrown. File system failures are mostly
 * thrown as FileError, those from libzip mostly as an Error that carries the library's reason.
 */
#include "platform/core/ZipArchive.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/core/FileError.hpp"
#include "platform/core/Files.hpp"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The reason must come without a full stop, as one is added here.
Error zipError(const std::string& action, const fs::path& archive, const std::string& reason) {
  return Error("The archive “" + archive.filename().string() + "” couldn’t be " + action + ": " + reason + ".");
}

std::string openErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text is copied because it may belong to the error object, which zip_error_fini clears.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

struct ArchiveCloser {
  // Discarding closes the archive without writing changes, so a zipFolder that throws midway drops
  // what it had collected.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

ArchiveHandle openForReading(const fs::path& archive) {
  int code = 0;
  zip_t* handle = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (!handle) {
    if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN) throw FileError::fromErrno("read", archive, ENOENT);
    throw zipError("read", archive, openErrorText(code));
  }
  return ArchiveHandle(handle);
}

}  // namespace

void ZipArchive::zipFolder(const fs::path& folder, const fs::path& archive, bool includeFolderName) {
  std::error_code error;
  // A path that exists but is no folder leaves the error code clear, hence ENOTDIR.
  if (!fs::is_directory(folder, error)) throw FileError::fromErrno("read", folder, error ? error.value() : ENOTDIR);

  // Gather first so the entries come out sorted and a listing error stops
  // the work before anything is written.
  std::vector<fs::path> items;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) throw FileError::fromErrno("read", folder, error.value());
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    // Symbolic links are left out of the archive, whether they point to files or folders.
    if (it->is_symlink(error)) {
      it.disable_recursion_pending();
      continue;
    }
    items.push_back(it->path());
  }
  // A failed increment also makes the iterator equal to the end, so the loop stops as if it were
  // finished; only the error code tells the two apart.
  if (error) throw FileError::fromErrno("read", folder, error.value());
  // Paths compare element by element, so a folder comes before its contents.
  std::sort(items.begin(), items.end());

  // Built beside the target and renamed over it when complete.
  const fs::path temporary = archive.parent_path() / ("." + archive.filename().string() + ".partial");
  fs::remove(temporary, error);
  int code = 0;
  zip_t* raw = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!raw) throw zipError("saved", archive, openErrorText(code));
  ArchiveHandle handle(raw);

  const std::string prefix = includeFolderName ? folder.filename().string() + "/" : "";
  if (!prefix.empty() && zip_dir_add(raw, prefix.substr(0, prefix.size() - 1).c_str(), ZIP_FL_ENC_UTF_8) < 0)
    throw zipError("saved", archive, zip_strerror(raw));
  for (const fs::path& item : items) {
    // Entry names are relative to the folder: with the prefix "Photos/", the file Photos/a/b.txt
    // becomes "Photos/a/b.txt", and without it "a/b.txt".
    const std::string name = prefix + item.lexically_relative(folder).generic_string();
    if (fs::is_directory(item, error)) {
      if (zip_dir_add(raw, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw zipError("saved", archive, zip_strerror(raw));
      continue;
    }
    // Skips sockets, pipes and files that have gone since the listing.
    if (!fs::is_regular_file(item, error)) continue;
    // Offset 0 and length -1 mean the whole file. libzip reads it only in zip_close, so read
    // errors surface there.
    zip_source_t* source = zip_source_file(raw, item.c_str(), 0, -1);
    if (!source) throw zipError("saved", archive, zip_strerror(raw));
    if (zip_file_add(raw, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // The archive owns the source only once zip_file_add succeeds; until then it must be freed
      // here.
      zip_source_free(source);
      throw zipError("saved", archive, zip_strerror(raw));
    }
  }
  if (zip_close(raw) != 0) {
    const std::string reason = zip_strerror(raw);
    fs::remove(temporary, error);
    throw zipError("saved", archive, reason);
  }
  // A successful zip_close has already freed the archive, so the handle must let go or its closer
  // would free it again.
  handle.release();
  // An empty archive is never written by libzip; make it a real empty zip.
  if (!fs::exists(temporary, error)) {
    // Reached when nothing was added, as for an empty folder without includeFolderName; with it,
    // the folder's own entry is there.
    static const std::uint8_t emptyZip[22] = {0x50, 0x4B, 0x05, 0x06};
    writeFileAtomically(archive, std::span<const std::uint8_t>(emptyZip, sizeof emptyZip));
    return;
  }
  fs::rename(temporary, archive, error);
  if (error) {
    // Saved first, because the removal below overwrites the error code.
    const int failure = error.value();
    fs::remove(temporary, error);
    throw FileError::fromErrno("write", archive, failure);
  }
}

std::vector<std::string> ZipArchive::entryNames(const fs::path& archive) {
  ArchiveHandle handle = openForReading(archive);
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(handle.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* name = zip_get_name(handle.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) names.push_back(name);
  }
  return names;
}

std::vector<std::uint8_t> ZipArchive::readEntry(const fs::path& archive, const std::string& name,
                                                std::uint64_t maximumBytes) {
  ArchiveHandle handle = openForReading(archive);
  zip_stat_t info;
  zip_stat_init(&info);
  // libzip marks which fields it filled in, and info.size means something only when its flag is
  // set.
  if (zip_stat(handle.get(), name.c_str(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE))
    throw zipError("read", archive, "it has no entry “" + name + "”");
  const auto tooLarge = [&] {
    return zipError("read", archive,
                    "its entry “" + name + "” inflates to more than " + std::to_string(maximumBytes) + " bytes");
  };
  // Refuses early, before inflating anything; an entry of exactly maximumBytes is allowed.
  if (info.size > maximumBytes) throw tooLarge();
  zip_file_t* file = zip_fopen(handle.get(), name.c_str(), 0);
  if (!file) throw zipError("read", archive, zip_strerror(handle.get()));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    // Gives the bytes read, 0 at the end and a negative number on failure. With a limit of 100000,
    // a first block of 65536 is kept; a second full one would make 131072 and throws before it is
    // added.
    const zip_int64_t count = zip_fread(file, buffer, sizeof buffer);
    if (count < 0) {
      // Copied before zip_fclose, since the text belongs to the open entry.
      const std::string reason = zip_file_strerror(file);
      zip_fclose(file);
      throw zipError("read", archive, reason);
    }
    if (count == 0) break;
    // The declared size may lie; what is inflated counts.
    if (bytes.size() + static_cast<std::uint64_t>(count) > maximumBytes) {
      zip_fclose(file);
      throw tooLarge();
    }
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  zip_fclose(file);
  return bytes;
}

}  // namespace platform
