/*
 * Asks the CUPS server for its destinations and turns them into Printer and PrinterPaper values.
 * Each public lookup fetches a fresh list, picks a destination from it and copies out what it
 * needs before the list is freed, so nothing is cached between calls. Papers cost further requests
 * to the server and a read of the queue's PPD, so only printerNamed() and papersOfQueue() fetch
 * them.
 */
#include "platform/print/Printers.hpp"

#include <cups/cups.h>

#include <memory>
#include <sstream>

#include "platform/print/PPDPageSizes.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/QueuePPDs.hpp"

namespace platform {
namespace {

// Owns the array libcups allocates. Pointers from match() or cupsGetDest() point into it, so they
// must not outlive the list. Copying is deleted because two owners would free the same array.
struct DestList {
  int count = 0;
  cups_dest_t* dests = nullptr;
  DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
  ~DestList() { cupsFreeDests(count, dests); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
};

// An option the server did not send and one that is empty look the same to callers: both give "".
std::string option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// Empty pieces are dropped, so "a,,b" gives a and b, and an empty text gives no reasons.
std::vector<std::string> splitReasons(const std::string& text) {
  std::vector<std::string> reasons;
  std::stringstream stream(text);
  std::string word;
  while (std::getline(stream, word, ','))
    if (!word.empty()) reasons.push_back(word);
  return reasons;
}

Printer fromDest(const cups_dest_t& dest) {
  Printer printer;
  printer.queue = dest.name;
  printer.name = option(dest, "printer-info");
  if (printer.name.empty()) printer.name = printer.queue;
  printer.makeAndModel = option(dest, "printer-make-and-model");
  printer.deviceURI = option(dest, "device-uri");
  printer.location = option(dest, "printer-location");
  std::string state = option(dest, "printer-state");
  // The option arrives as text holding the IPP printer-state number. A missing state is "" and
  // ends up as unknown.
  printer.state = state == "3"   ? PrinterState::idle
                  : state == "4" ? PrinterState::processing
                  : state == "5" ? PrinterState::stopped
                                 : PrinterState::unknown;
  printer.stateReasons = splitReasons(option(dest, "printer-state-reasons"));
  return printer;
}

// An inch is 2540 hundredths of a millimetre and 72 points, so an A4 width of 21000 becomes about
// 595.28 points.
constexpr double pointsPerHundredthMillimetre = 72.0 / 2540.0;

// The page sizes of the queue's PPD; none for a queue without one.
std::vector<PPDPageSize> ppdSizesOf(const std::string& queue) {
  try {
    const auto ppd = ppdForQueue(queue);
    if (!ppd) return {};
    // cupsFile reads a gzip PPD as its text.
    cups_file_t* file = cupsFileOpen(ppd->path.c_str(), "r");
    if (file == nullptr) return {};
    std::string text;
    char buffer[8192];
    ssize_t got = 0;
    // The limit is checked again here because ppdForQueue() measures the file as stored, and a
    // gzip PPD can unpack to far more. Reading stops at the first block that reaches the limit, so
    // the text can run over it by less than one buffer.
    while (text.size() < maximumPPDBytes && (got = cupsFileRead(file, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(got));
    cupsFileClose(file);
    return parsePPDPageSizes(text);
  } catch (const Error&) {
    // A PPD that is refused or cannot be read only costs its names and exact sizes; the papers
    // still come from the server.
    return {};
  }
}

// Gives the papers in the server's order. The server's own figures are the starting point, and a
// matching PPD entry then replaces the name and whichever measurements it has.
std::vector<PrinterPaper> papersOf(cups_dest_t* dest) {
  std::vector<PrinterPaper> papers;
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (info == nullptr) return papers;
  // A PPD queue's papers go by the names its PPD gives them, as a print
  // panel shows them; the server's localization only knows the media names.
  const std::vector<PPDPageSize> ppdSizes = ppdSizesOf(dest->name);
  int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < count; ++i) {
    cups_size_t size{};
    // An index the server cannot describe is skipped, so the result may be shorter than count.
    if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
    PrinterPaper paper;
    paper.name = size.media;
    const char* localized = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    paper.localizedName = localized ? localized : paper.name;
    paper.size = {size.width * pointsPerHundredthMillimetre, size.length * pointsPerHundredthMillimetre};
    double left = size.left * pointsPerHundredthMillimetre;
    double bottom = size.bottom * pointsPerHundredthMillimetre;
    double right = size.right * pointsPerHundredthMillimetre;
    double top = size.top * pointsPerHundredthMillimetre;
    // CUPS gives margins, not a rectangle, so they are taken off the paper size. Letter with
    // margins of 635 all round (18 points) gives x 18, y 18, width 576 and height 756.
    paper.imageableArea = {left, bottom, paper.size.width - left - right, paper.size.height - bottom - top};
    // The server keeps sizes in hundredths of a millimetre (595 pt comes back
    // as 594.99); the PPD's own points are the paper's.
    if (auto page = ppdPageSizeOf(ppdSizes, paper.name, paper.size, paper.imageableArea)) {
      paper.localizedName = page->translation;
      if (page->size) paper.size = *page->size;
      if (page->imageableArea) paper.imageableArea = *page->imageableArea;
    }
    // Papers without a real size or printable area are left out, so callers can divide by these
    // sizes.
    if (paper.size.width > 0 && paper.size.height > 0 && !paper.imageableArea.isEmpty()) papers.push_back(paper);
  }
  cupsFreeDestInfo(info);
  return papers;
}

// One walk in the server's order: a printer matches by its name, or failing
// that by its queue; the first match wins.
cups_dest_t* match(DestList& list, const std::string& nameOrQueue) {
  for (int i = 0; i < list.count; ++i) {
    // Instances saved with lpoptions share their queue's name, so they would only repeat the
    // queue.
    if (list.dests[i].instance != nullptr) continue;
    if (fromDest(list.dests[i]).name == nameOrQueue || nameOrQueue == list.dests[i].name) return &list.dests[i];
  }
  return nullptr;
}

}  // namespace

std::vector<Printer> listPrinters() {
  DestList list;
  std::vector<Printer> printers;
  for (int i = 0; i < list.count; ++i)
    if (list.dests[i].instance == nullptr) printers.push_back(fromDest(list.dests[i]));
  return printers;
}

std::optional<Printer> printerNamed(const std::string& nameOrQueue) {
  // An empty name is answered without asking the server.
  if (nameOrQueue.empty()) return std::nullopt;
  DestList list;
  cups_dest_t* dest = match(list, nameOrQueue);
  if (dest == nullptr) return std::nullopt;
  Printer printer = fromDest(*dest);
  printer.papers = papersOf(dest);
  return printer;
}

// The setting belongs to the calling thread, so this has to run on the worker itself.
void forgetThreadPrintServer() { cupsSetServer(nullptr); }

std::optional<Printer> defaultPrinter() {
  DestList list;
  // A null name asks libcups for the default destination, which may be one of the instances
  // listPrinters() leaves out; the result then carries just its queue.
  cups_dest_t* dest = cupsGetDest(nullptr, nullptr, list.count, list.dests);
  if (dest == nullptr) return std::nullopt;
  return fromDest(*dest);
}

std::optional<std::string> queueForPrinter(const std::string& nameOrQueue) {
  if (nameOrQueue.empty()) return std::nullopt;
  DestList list;
  cups_dest_t* dest = match(list, nameOrQueue);
  if (dest == nullptr) return std::nullopt;
  // Copied into a string because the name is freed with the list on return.
  return std::string(dest->name);
}

std::vector<PrinterPaper> papersOfQueue(const std::string& queue) {
  checkQueueName(queue);
  DestList list;
  // Looks up the exact queue name, unlike match(), which also takes the name users see.
  cups_dest_t* dest = cupsGetDest(queue.c_str(), nullptr, list.count, list.dests);
  if (dest == nullptr) return {};
  return papersOf(dest);
}

}  // namespace platform
