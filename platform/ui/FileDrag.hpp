#pragma once
#include <filesystem>
#include <string>
#include <vector>

class QMimeData;

namespace platform {

// Reading dragged files and checking them against a list of extensions, for
// every drop target of the application.
class FileDrag {
 public:
  // The local files of the drag, in its order; text, images and remote URLs
  // give none.
  static std::vector<std::filesystem::path> files(const QMimeData* data);
  // The extension without its dot, lower-cased ASCII; empty when there is none.
  static std::string lowercasedExtension(const std::filesystem::path& file);
  // True when there is at least one file and every file's lower-cased
  // extension is in `accepted` (compared exactly, so entries must be lower
  // case).
  static bool allAccepted(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& accepted);
  // True when some file's lower-cased extension is in `accepted`.
  static bool anyAccepted(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& accepted);
  // Drag data holding these files as URLs (tests and drag sources).
  static QMimeData* makeMimeData(const std::vector<std::filesystem::path>& files);
};

}  // namespace platform
