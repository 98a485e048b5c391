/*
 * Reads paper sizes out of PPD text line by line and matches them to the media names and sizes a
 * print server reports. parsePPDPageSizes builds the list; ppdPageSizeOf searches it in three
 * passes, and ppdPaperName takes the translation from its result. The last two functions need no
 * PPD: they translate single names through the PWG media table in libcups.
 */
#include "platform/print/PPDPageSizes.hpp"

#include <cups/cups.h>

#include <strings.h>

#include <cmath>

#include "platform/core/Numbers.hpp"

namespace platform {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct Entry {
  std::string choice;
  std::string translation;
  std::string value;  // between the quotes
};

// "*Keyword Choice/Translation: "value"" → its parts; none for another keyword.
std::optional<Entry> entry(std::string_view line, std::string_view keyword) {
  // The keywords passed in end in a blank, so "*PageSize " does not match a longer keyword that
  // begins with the same letters.
  if (line.substr(0, keyword.size()) != keyword) return std::nullopt;
  std::string_view rest = line.substr(keyword.size());
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view head = trimmed(rest.substr(0, colon));
  std::string_view value = trimmed(rest.substr(colon + 1));
  Entry e;
  const auto slash = head.find('/');
  e.choice = std::string(trimmed(head.substr(0, slash)));
  if (slash != std::string_view::npos) e.translation = std::string(trimmed(head.substr(slash + 1)));
  // Text after the closing quote is dropped; with no closing quote the value runs to the end of
  // the line.
  if (value.size() >= 2 && value.front() == '"') {
    value.remove_prefix(1);
    value = value.substr(0, value.find('"'));
  }
  e.value = std::string(value);
  if (e.choice.empty()) return std::nullopt;
  return e;
}

// "0 0 612 792" gives four numbers. One unreadable word empties the whole result, which then fails
// the callers' count checks, so no size is taken from half a line.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ') ++start;
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      const auto value = parseDouble(text.substr(start, end - start));
      if (!value) return {};
      out.push_back(*value);
    }
    start = end;
  }
  return out;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1; }

bool sameSize(const PPDPageSize& page, PrintSize size) {
  return page.size && near(page.size->width, size.width) && near(page.size->height, size.height);
}

}  // namespace

std::vector<PPDPageSize> parsePPDPageSizes(std::string_view text) {
  std::vector<PPDPageSize> sizes;
  // The pointer goes into sizes and is good only until the next push_back; each use here ends
  // before that.
  auto find = [&](const std::string& choice) -> PPDPageSize* {
    for (auto& size : sizes)
      if (size.choice == choice) return &size;
    return nullptr;
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (auto e = entry(line, "*PageSize ")) {
      // A repeated choice keeps its first entry and translation.
      if (find(e->choice)) continue;
      PPDPageSize size;
      size.choice = e->choice;
      size.translation = e->translation.empty() ? e->choice : e->translation;
      sizes.push_back(size);
    } else if (auto d = entry(line, "*PaperDimension ")) {
      // The choice must already be listed by an earlier *PageSize line, else the dimension is
      // dropped; a later valid line for the same choice overwrites.
      const auto v = numbers(d->value);
      if (auto* size = find(d->choice); size && v.size() == 2) size->size = PrintSize{v[0], v[1]};
    } else if (auto a = entry(line, "*ImageableArea ")) {
      const auto v = numbers(a->value);
      // The PPD gives two corners, the rectangle an origin and an extent: "18 36 594 756" becomes
      // x 18, y 36, width 576, height 720.
      if (auto* size = find(a->choice); size && v.size() == 4)
        size->imageableArea = PrintRect{v[0], v[1], v[2] - v[0], v[3] - v[1]};
    }
  }
  return sizes;
}

std::optional<PPDPageSize> ppdPageSizeOf(const std::vector<PPDPageSize>& sizes, const std::string& mediaName,
                                         PrintSize size, PrintRect area) {
  // The size is compared as well, so a PPD choice of the right name but other dimensions falls
  // through to the next passes.
  if (const pwg_media_t* media = pwgMediaForPWG(mediaName.c_str());
      media && media->ppd && media->pwg && mediaName == media->pwg)
    for (const auto& page : sizes)
      if (page.choice == media->ppd && sameSize(page, size)) return page;
  for (const auto& page : sizes)
    if (sameSize(page, size) && page.imageableArea && near(page.imageableArea->x, area.x) &&
        near(page.imageableArea->y, area.y) && near(page.imageableArea->width, area.width) &&
        near(page.imageableArea->height, area.height))
      return page;
  // A second page of the same size makes the choice ambiguous, so none is given rather than the
  // first.
  const PPDPageSize* only = nullptr;
  for (const auto& page : sizes)
    if (sameSize(page, size)) {
      if (only) return std::nullopt;
      only = &page;
    }
  if (only) return *only;
  return std::nullopt;
}

std::optional<std::string> ppdPaperName(const std::vector<PPDPageSize>& sizes, const std::string& mediaName,
                                        PrintSize size, PrintRect area) {
  const auto page = ppdPageSizeOf(sizes, mediaName, size, area);
  if (!page) return std::nullopt;
  return page->translation;
}

std::string ppdPageSizeChoice(const std::string& paperName) {
  if (const pwg_media_t* media = pwgMediaForPWG(paperName.c_str());
      media && media->ppd && media->pwg && paperName == media->pwg)
    return media->ppd;
  return paperName;
}

std::optional<std::string> standardPaperName(const std::string& paperName) {
  if (paperName.empty()) return std::nullopt;
  if (const pwg_media_t* media = pwgMediaForPWG(paperName.c_str()); media && media->pwg && paperName == media->pwg)
    return std::string(media->pwg);
  // The entry's own name is compared with the one asked for, so an entry under a different name is
  // not taken.
  if (const pwg_media_t* media = pwgMediaForPPD(paperName.c_str());
      media && media->pwg && media->ppd && paperName == media->ppd)
    return std::string(media->pwg);
  // The older names match in either case, unlike the two exact comparisons above.
  if (const pwg_media_t* media = pwgMediaForLegacy(paperName.c_str());
      media && media->pwg && media->legacy && ::strcasecmp(paperName.c_str(), media->legacy) == 0)
    return std::string(media->pwg);
  return std::nullopt;
}

}  // namespace platform
