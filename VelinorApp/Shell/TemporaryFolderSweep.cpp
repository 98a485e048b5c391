/*
 * Clears leftover temporary folders in one pass by handing each kind to the class in charge of it
 * or, where a name prefix tells them apart, to one shared routine, and adds up the counts. The
 * overload without arguments supplies the real folders; the other takes them as parameters.
 */
#include "VelinorApp/Shell/TemporaryFolderSweep.hpp"

#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/SheetRenderProbe.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <string>

namespace app {

int TemporaryFolderSweep::removeAbandoned(const std::filesystem::path& temporaryFolder,
                                          const std::optional<std::filesystem::path>& renderCacheFolder) {
  int removed = SheetRaster::removeAbandonedFolders(temporaryFolder);
  int others = platform::LockedTemporaryFolder::removeAbandoned(
      temporaryFolder, {platform::downloadFolderPrefix, SheetPDFJob::deviceValuesFolderPrefix,
                        SheetRenderProbe::folderPrefix, SorvaneRIPProfileSaver::installFolderPrefix});
  if (renderCacheFolder) others += PrintRenderPool::removeAbandonedRunFolders(*renderCacheFolder);
  // Rasters are left out of this count but not of the result: 2 rasters and 3 others log 3 and
  // return 5.
  if (others > 0)
    sheetOutputLog().info("removed " + std::to_string(others) + " temporary folder(s) left by a copy that never ended");
  return removed + others;
}

int TemporaryFolderSweep::removeAbandoned() {
  return removeAbandoned(platform::temporaryDirectory(), PrintRenderPool::defaultCacheFolder());
}

}  // namespace app
