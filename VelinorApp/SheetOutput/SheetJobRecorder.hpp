#pragma once
// Records a printed or queued sheet as a job of the print history. The
// capture reads the window's state and runs on the main thread; the write
// (thumbnails, content hashes, one immediate transaction) touches no window
// and runs on a utility queue.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/print/PrintInfo.hpp"

namespace shared {
class SorvaneDatabase;
}

namespace app::SheetJobRecorder {

struct Capture {
  PrintJobRecord record;
  std::vector<PrintJobImage> images;
};

// The job and its image rows; writes the media/quality line to out when the
// ticket lacks either.
Capture capture(const SheetDocument& document, const platform::PrintInfo& printInfo, const std::string& sourceApp,
                const std::string& status, const SourceImageCache& cache, std::ostream& out);

// Adds the sheet thumbnail, each image's hash and thumbnail, and inserts the
// job with its images in one immediate transaction. The new row id, or none
// after a failure (one line on out).
std::optional<std::int64_t> write(const std::shared_ptr<shared::SorvaneDatabase>& database, Capture job,
                                  const SheetDocument& document, SourceImageCache* cache, std::ostream& out);

// The recorded job to the end of the queue, in one immediate transaction;
// the failure's description, or none.
std::optional<std::string> enqueue(const std::shared_ptr<shared::SorvaneDatabase>& database, std::int64_t jobID);

// Gives the job capture its sheet thumbnails through the sheet renderer
// (from the cache's previews); the application installs it at launch.
void installSheetThumbnailRendering();

}  // namespace app::SheetJobRecorder
