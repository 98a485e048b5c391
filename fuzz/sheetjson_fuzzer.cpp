// Sheet values as the print queue restores a job's placed images from their
// stored JSON and as the strict sheet coding reads documents and layouts;
// the same bytes as the print ticket that presets and job rows keep. Whatever
// decodes is encoded and decoded back equal.
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SheetJSON.hpp"
#include "fuzz/FuzzSupport.hpp"
#include "platform/core/Error.hpp"
#include "platform/print/PrintTicket.hpp"

#include <cmath>

namespace {

// Text that does not decode, or a value that cannot be encoded, ends the test quietly. Once a
// value has been encoded, the last decode stands outside both try blocks, so a DecodingError there
// escapes and stops the run.
template <class T>
void roundTrip(std::string_view text) {
  // The optional lets the value outlive the try block without T needing a default constructor.
  std::optional<T> value;
  try {
    value = app::sheetjson::decode<T>(text);
  } catch (const platform::DecodingError&) {
    return;
  }
  std::string encoded;
  try {
    encoded = app::sheetjson::encode(*value);
  } catch (const std::exception&) {
    return;  // not finite, or not UTF-8: never stored
  }
  fuzz::expect(app::sheetjson::decode<T>(encoded) == *value, "an encoded sheet value decodes back equal");
}

void expectFinite(std::initializer_list<double> values, std::string_view promise) {
  // std::isfinite is false for NaN as well as for both infinities, so one test covers them all.
  for (const double v : values) fuzz::expect(std::isfinite(v), promise);
}

// Restoring gives an image rather than an optional, so placement bytes that are not JSON at all
// must still lead to a usable frame and the row's own file.
void placedImage(std::span<const std::uint8_t> bytes) {
  app::PrintJobImage row;
  row.filePath = "/photos/a.tif";
  // The row's own numbers are finite, so a frame or margin that is not finite can only come from
  // the placement bytes or from how they are read.
  row.x = 36, row.y = 72, row.w = 288, row.h = 216;
  row.placement = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  const app::PlacedImage placed = app::PrintJobCapture::placedImage(row);
  fuzz::expect(placed.sourceURL == row.filePath, "a restored image keeps its row's file");
  expectFinite({placed.frame.x, placed.frame.y, placed.frame.width, placed.frame.height,
                placed.margins.top, placed.margins.left, placed.margins.bottom, placed.margins.right},
               "a restored image has a finite frame and margins");
}

// Gives the same bytes to a preset and to a job and expects the same answer, a refusal included,
// before the ticket itself is looked at.
void ticket(std::span<const std::uint8_t> bytes) {
  app::MediaPreset preset("fuzz");
  preset.vendorBlob = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  const auto info = app::MediaPresetCapture::vendorSettings(preset);
  app::PrintJobRecord job;
  job.vendorBlob = preset.vendorBlob;
  fuzz::expect(app::PrintJobCapture::printInfo(job) == info, "presets and jobs read a ticket alike");
  if (!info) return;
  // The lower bound is strict and the upper one is not: a width of 0 fails, while a width of
  // exactly maximumPaperPoints passes.
  fuzz::expect(std::isfinite(info->paperSize.width) && info->paperSize.width > 0 &&
                   info->paperSize.width <= platform::maximumPaperPoints && std::isfinite(info->paperSize.height) &&
                   info->paperSize.height > 0 && info->paperSize.height <= platform::maximumPaperPoints,
               "a ticket's paper is above 0 and at most 200 inches");
  fuzz::expect(info->copies >= 1 && info->copies <= 9999, "a ticket asks for 1 to 9999 copies");
  expectFinite({info->imageablePageBounds.x, info->imageablePageBounds.y, info->imageablePageBounds.width,
                info->imageablePageBounds.height, info->leftMargin, info->rightMargin, info->topMargin,
                info->bottomMargin, info->scalingFactor},
               "a ticket's page layout is finite");
  std::string encoded;
  // Values that pass the checks above must also be accepted by the encoder, so its DecodingError
  // is turned into a failure here, not taken as a refusal as in roundTrip.
  try {
    encoded = platform::encodePrintTicket(*info);
  } catch (const platform::DecodingError&) {
    fuzz::fail("a ticket that was read can be stored again");
  }
  fuzz::expect(platform::decodePrintTicket(encoded) == *info, "a stored ticket reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // A second view of the same memory, not a copy. The bytes serve as placement, as JSON text and
  // as ticket in turn, and a refusal by one leaves the others to run.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  placedImage(bytes);
  roundTrip<app::PlacedImage>(text);
  roundTrip<app::SheetDocument>(text);
  roundTrip<app::SheetLayout>(text);
  ticket(bytes);
  return 0;
}
