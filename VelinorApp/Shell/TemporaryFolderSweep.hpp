#pragma once
// The launch's sweep of the temporary folders a killed or crashed copy of
// the application left: sheet rasters, the server's PPD copies, Print
// Target's PDFs, the print PDF's probe, profiles on their way into a queue
// and the render pool's pipelines. A folder whose maker still runs (another
// copy, another session of this user) holds its lock and is kept.

#include <filesystem>
#include <optional>

namespace app {

class TemporaryFolderSweep {
 public:
  // Sweeps `temporaryFolder` and, when given, the render pool's cache
  // folder; returns how many folders went. Never throws; a folder that is
  // missing or not a folder is passed over.
  static int removeAbandoned(const std::filesystem::path& temporaryFolder,
                             const std::optional<std::filesystem::path>& renderCacheFolder);
  // The same for this user's temporary and caches folders.
  static int removeAbandoned();
};

}  // namespace app
