#pragma once
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/image/Image.hpp"
#include "platform/print/PrintInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shared {
class SorvaneDatabase;
}

namespace app {

// Turns a sheet about to be printed into a job of the print-job store, and a
// stored job back into a sheet, a print ticket, a caption or thumbnails.
// Stateless; nothing throws: every failure is an absent result.
class PrintJobCapture {
 public:
  PrintJobCapture() = delete;

  // Renders a sheet into one image (8 or 16 bits, pixels per inch) from the
  // cache's previews or full images; the sheet renderer installs it, tests
  // fill it. Without one no sheet thumbnail is made.
  using SheetRendering = std::function<std::optional<platform::Image>(
      const SheetDocument&, int bitsPerComponent, double ppi, SourceImageCache&)>;
  static void setSheetRendering(SheetRendering rendering);

  // The job (no id, thumbnails or hashes yet) and one row per placed image.
  // Reads only what the cache already holds; never decodes.
  static std::pair<PrintJobRecord, std::vector<PrintJobImage>> makeJob(const SheetDocument& document,
                                                                      const platform::PrintInfo& printInfo,
                                                                      const std::string& sourceApp,
                                                                      const std::string& status,
                                                                      const SourceImageCache& cache);
  static std::optional<std::string> jobName(const SheetDocument& document);
  // "ripCurve1" unless "-" or blank, else "SorvaneCurveSet" unless "None" or blank.
  static std::optional<std::string> qtrCurve(const platform::PrintInfo& printInfo);

  static std::vector<PlacedImage> placedImages(const std::vector<PrintJobImage>& rows);
  static PlacedImage placedImage(const PrintJobImage& row);
  static int inferredQuarterTurns(const PrintJobImage& row);
  // None when the job's profile names an ICC file that is gone.
  static std::optional<SheetDocument> document(const PrintJobRecord& job, const std::vector<PrintJobImage>& rows,
                                               const platform::PrintInfo& printInfo);
  static std::optional<std::string> settingsSummary(const SheetDocument& document,
                                                    const platform::PrintInfo& printInfo);

  // The job's recorded ticket. Only the print layer's strict JSON ticket
  // reads; anything else (an archive of another system) reads as none and
  // its bytes stay in the store untouched.
  static std::optional<platform::PrintInfo> printInfo(const PrintJobRecord& job);
  static std::vector<std::string> ticketMismatches(const PrintJobRecord& job, const platform::PrintInfo& printInfo);

  // JPEG of the image over white, at quality 0..1; none on failure.
  static std::optional<std::vector<std::uint8_t>> jpegData(const platform::Image& image, double quality);
  // The file's oriented thumbnail, 192 pixels at most, as JPEG 0.8.
  static std::optional<std::vector<std::uint8_t>> imageThumbnail(const std::filesystem::path& file);
  // The sheet at about 640 pixels on its longer side (24 ppi at least),
  // toned for a QuadToneRIP positive when a profile carries ramps.
  static std::optional<std::vector<std::uint8_t>> makeThumbnail(const SheetDocument& document,
                                                                SourceImageCache* cache = nullptr);
  static double thumbnailResolution(const SheetDocument& document);
  // The rendered sheet mapped through the first usable profile's combined
  // ramp (a 256-step strip through Image::colorMap); none without one.
  static std::optional<platform::Image> tonedSheetImage(const platform::Image& sheet, const SheetDocument& document);
  // Fills in missing sheet and image thumbnails; returns (sheets, images).
  static std::pair<int, int> backfillThumbnails(const std::shared_ptr<shared::SorvaneDatabase>& database);
};

}  // namespace app
