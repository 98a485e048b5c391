/*
 * Moves the paper settings between PrintInfo, a stored JSON form and a printer's own list of
 * papers. encode and decode mirror each other, so a new key belongs in both, and in decode's key
 * list. validated takes name, size and area from the printer's paper and keeps the orientation of
 * the original.
 */
#include "platform/print/PageFormat.hpp"

#include <cmath>

#include "platform/core/Error.hpp"
#include "platform/print/Printers.hpp"
#include "platform/print/internal/TicketFields.hpp"

namespace platform {

using nlohmann::json;

PageFormat PageFormat::of(const PrintInfo& info) {
  return {info.paperName, info.localizedPaperName, info.paperSize, info.orientation, info.imageablePageBounds};
}

void PageFormat::copyInto(PrintInfo& info) const {
  info.paperName = paperName;
  info.localizedPaperName = localizedPaperName;
  info.paperSize = paperSize;
  info.orientation = orientation;
  info.imageablePageBounds = imageableArea;
}

std::vector<std::uint8_t> PageFormat::encode() const {
  json document = {{"version", 1},
                   {"paperSize", ticket::sizeJSON(paperSize)},
                   {"orientation", ticket::orientationName(orientation)},
                   {"imageableArea", ticket::rectJSON(imageableArea)}};
  // Absent names leave no key, and decode reads a missing key back as absent.
  if (paperName) document["paperName"] = *paperName;
  if (localizedPaperName) document["localizedPaperName"] = *localizedPaperName;
  // With the replace handler, invalid UTF-8 in a name becomes a replacement character; the default
  // handler would throw.
  std::string text = document.dump(-1, ' ', false, json::error_handler_t::replace);
  return {text.begin(), text.end()};
}

std::optional<PageFormat> PageFormat::decode(const std::vector<std::uint8_t>& bytes) {
  try {
    json document =
        ticket::parseObject(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 64 * 1024);
    ticket::checkVersion(document);
    ticket::onlyKeys(document, "",
                     {"version", "paperName", "localizedPaperName", "paperSize", "orientation", "imageableArea"});
    PageFormat format;
    if (document.contains("paperName")) format.paperName = ticket::text(document, "", "paperName");
    if (document.contains("localizedPaperName"))
      format.localizedPaperName = ticket::text(document, "", "localizedPaperName");
    // Read before the imageable area, whose reader takes the paper size as an argument.
    format.paperSize = ticket::paperSize(document, "paperSize");
    format.orientation = ticket::orientation(document, "orientation");
    format.imageableArea = ticket::imageableArea(document, "imageableArea", format.paperSize);
    return format;
  } catch (const DecodingError&) {
    // Only a DecodingError becomes an absent result; other exceptions pass to the caller.
    return std::nullopt;
  }
}

namespace {

// A portrait imageable area seen on the paper turned a quarter to the left,
// as landscape pages are.
PrintRect turned(const PrintRect& area, PrintSize portrait) {
  // On 612 x 792 paper the area x 18, y 36, 576 x 720 has its top at 756, so it becomes x 36, y
  // 18, 720 x 576.
  return {portrait.height - area.maxY(), area.x, area.height, area.width};
}

bool sameSize(PrintSize a, PrintSize b) {
  return std::fabs(a.width - b.width) <= 1 && std::fabs(a.height - b.height) <= 1;
}

}  // namespace

std::optional<PageFormat> PageFormat::validated(const Printer& printer) const {
  // Printer papers are compared in portrait, so a landscape 792 x 612 is swapped back to 612 x 792
  // first.
  PrintSize portrait = orientation == PrintOrientation::landscape ? PrintSize{paperSize.height, paperSize.width}
                                                                   : paperSize;
  const PrinterPaper* chosen = nullptr;
  // A name match wins whatever the size; of two papers with one name the last is taken, while by
  // size the first is.
  if (paperName)
    for (const auto& paper : printer.papers)
      if (paper.name == *paperName) chosen = &paper;
  if (chosen == nullptr)
    for (const auto& paper : printer.papers)
      if (sameSize(paper.size, portrait)) {
        chosen = &paper;
        break;
      }
  if (chosen == nullptr) return std::nullopt;
  PageFormat result = *this;
  result.paperName = chosen->name;
  result.localizedPaperName = chosen->localizedName;
  if (orientation == PrintOrientation::landscape) {
    result.paperSize = {chosen->size.height, chosen->size.width};
    result.imageableArea = turned(chosen->imageableArea, chosen->size);
  } else {
    result.paperSize = chosen->size;
    result.imageableArea = chosen->imageableArea;
  }
  return result;
}

}  // namespace platform
