/*
 * Turns errno values and failed checks into FileError objects whose message is a full sentence.
 * fromErrno() joins the item's name, a phrase chosen by the operation and a reason chosen by the
 * kind: ENOENT for "read" on /a/b.tif says that the file “b.tif” couldn’t be opened because there
 * is no such file.
 */
#include "platform/core/FileError.hpp"

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Several errno values share a kind, so the exact one is kept beside it in the error. Unlisted
// values become ioFailed.
FileError::Kind kindOf(int systemError) {
  switch (systemError) {
    case ENOENT: return FileError::Kind::notFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileError::Kind::permissionDenied;
    case EEXIST:
    case ENOTEMPTY: return FileError::Kind::alreadyExists;
    case ENOTDIR: return FileError::Kind::notADirectory;
    case EISDIR: return FileError::Kind::isADirectory;
    case ENOSPC:
    case EDQUOT: return FileError::Kind::noSpace;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: return FileError::Kind::invalidPath;
    default: return FileError::Kind::ioFailed;
  }
}

std::string failedVerb(const std::string& operation) {
  if (operation == "read" || operation == "list") return "couldn’t be opened";
  if (operation == "write") return "couldn’t be saved";
  if (operation == "create") return "couldn’t be created";
  if (operation == "copy") return "couldn’t be copied";
  if (operation == "move") return "couldn’t be moved";
  if (operation == "remove") return "couldn’t be removed";
  if (operation == "trash") return "couldn’t be moved to the trash";
  // Reached by "inspect" and by any name not listed above.
  return "couldn’t be read";
}

}  // namespace

namespace {

std::string displayName(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // A path that ends in a slash, such as /a/b/, has an empty filename, so the whole path is shown.
  return name.empty() ? path.string() : name;
}

}  // namespace

FileError FileError::notARegularFile(const std::filesystem::path& path) {
  // No system call failed here, so EINVAL is supplied as the errno.
  return FileError(Kind::notARegularFile, path, EINVAL,
                   "The file “" + displayName(path) + "” couldn’t be opened because it is not a regular file.");
}

FileError FileError::tooLarge(const std::filesystem::path& path, const std::string& limit) {
  return FileError(Kind::tooLarge, path, EFBIG,
                   "The file “" + displayName(path) + "” couldn’t be opened because it is larger than " + limit + ".");
}

FileError FileError::fromErrno(const std::string& operation, const std::filesystem::path& path, int systemError) {
  const Kind kind = kindOf(systemError);
  std::string message = "The file “" + displayName(path) + "” " + failedVerb(operation);
  switch (kind) {
    case Kind::notFound: message += " because there is no such file."; break;
    case Kind::permissionDenied: message += " because you don’t have permission to access it."; break;
    case Kind::alreadyExists: message += " because an item with the same name already exists."; break;
    case Kind::noSpace: message += " because there isn’t enough space."; break;
    // Kinds without a sentence of their own take the system's description, which is null for an
    // unknown number.
    default: {
      // strerrordesc_np is English and thread-safe, unlike strerror.
      const char* reason = ::strerrordesc_np(systemError);
      message += std::string(": ") + (reason ? reason : "unknown error") + ".";
    }
  }
  return FileError(kind, path, systemError, message);
}

}  // namespace platform
