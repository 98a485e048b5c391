/*
 * Turns a printed or queued sheet into a stored history job in stages that pass values along and
 * share no state. capture builds the record and its image list from the document and the ticket.
 * write takes that Capture by value, fills in the thumbnails and hashes, and inserts it; the row
 * id it returns is what enqueue needs. In write and enqueue a standard exception becomes a return
 * value, so a failed history entry does not unwind into the caller.
 */
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"

#include <exception>
#include <ostream>

#include "VelinorApp/PrintQueue/FileHasher.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/SheetOutput/SheetPrintAction.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "shared/database/SorvaneDatabase.hpp"

namespace app::SheetJobRecorder {

Capture capture(const SheetDocument& document, const platform::PrintInfo& printInfo, const std::string& sourceApp,
                const std::string& status, const SourceImageCache& cache, std::ostream& out) {
  auto [record, images] = PrintJobCapture::makeJob(document, printInfo, sourceApp, status, cache);
  // A ticket without media or quality is still captured; the line is a diagnostic, not a refusal.
  if (auto line = SheetPrintAction::missingMediaQualityLine(record.mediaName, record.quality, printInfo))
    out << *line << std::endl;
  return {std::move(record), std::move(images)};
}

std::optional<std::int64_t> write(const std::shared_ptr<shared::SorvaneDatabase>& database, Capture job,
                                  const SheetDocument& document, SourceImageCache* cache, std::ostream& out) {
  // Thumbnails and hashes are inside the try as well, so one image that throws here means no row
  // is inserted for the whole job.
  try {
    job.record.sheetThumbnail = PrintJobCapture::makeThumbnail(document, cache);
    // The file work is finished before the transaction opens, which keeps image reading and
    // hashing out of the time the database is held.
    for (auto& image : job.images) {
      const std::filesystem::path file = image.filePath;
      image.contentHash = FileHasher::contentHash(file);
      image.thumbnail = PrintJobCapture::imageThumbnail(file);
    }
    PrintJobStore store(database);
    return database->transaction([&] { return store.insertRows(job.record, job.images); });
  } catch (const std::exception& error) {
    out << "[SheetLayout] job history write failed: " << error.what() << std::endl;
    return std::nullopt;
  }
}

std::optional<std::string> enqueue(const std::shared_ptr<shared::SorvaneDatabase>& database, std::int64_t jobID) {
  try {
    PrintJobStore(database).enqueue(jobID, false);
    return std::nullopt;
  } catch (const std::exception& error) {
    // Copies the text, since what() points into the exception object, which ends with this
    // handler.
    return std::string(error.what());
  }
}

void installSheetThumbnailRendering() {
  PrintJobCapture::setSheetRendering(
      [](const SheetDocument& document, int, double ppi, SourceImageCache& cache) -> std::optional<platform::Image> {
        // The caller's cache outlives this render; the renderer only borrows it.
        SheetRenderer renderer(std::shared_ptr<SourceImageCache>(std::shared_ptr<void>(), &cache),
                               SheetRenderer::SourceDetail::preview);
        return renderer.composeSheet(document, ppi);
      });
}

}  // namespace app::SheetJobRecorder
