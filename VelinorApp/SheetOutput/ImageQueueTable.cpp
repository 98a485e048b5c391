/*
 * Translates between table rows, image ids and the sheet's image order. A drag carries ids as text
 * through rowPayload and payloadIDs, and moved then looks those ids up in the current images, so
 * rows that shifted meanwhile do no harm. The functions keep no state and return new values; the
 * caller's image list is left as it was.
 */
#include "VelinorApp/SheetOutput/ImageQueueTable.hpp"

#include "platform/core/Text.hpp"

#include <algorithm>

namespace app::ImageQueueTable {

std::string profileButtonTitle(const SheetDocument& document, const PlacedImage& image) {
  std::optional<std::string> title;
  if (image.profile) title = image.profile->name;
  else if (document.defaultProfile) title = document.defaultProfile->name + " (sheet)";
  return title ? *title + " \u25BE" : "Assign Profile\u2026";
}

Selection sheetSelection(const std::vector<int>& selectedRows, std::optional<int> currentRow,
                         const std::vector<PlacedImage>& images) {
  std::vector<int> kept;
  for (int row : selectedRows)
    if (row >= 0 && static_cast<std::size_t>(row) < images.size()) kept.push_back(row);
  // Sorting serves three later steps: unique removes only adjacent duplicates, binary_search needs
  // order, and back() must be the highest row. Rows 4, 1, 1 with current row 2 keep 1 and 4, and
  // the anchor is row 4.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  Selection selection;
  for (int row : kept) selection.ids.insert(images[static_cast<std::size_t>(row)].id());
  if (kept.empty()) return selection;
  const bool currentKept = currentRow && std::binary_search(kept.begin(), kept.end(), *currentRow);
  selection.anchor = images[static_cast<std::size_t>(currentKept ? *currentRow : kept.back())].id();
  return selection;
}

std::string rowPayload(const std::vector<UUID>& ids) {
  std::string payload;
  for (const auto& id : ids) payload += (payload.empty() ? "" : "\n") + id.uuidString();
  return payload;
}

std::vector<UUID> payloadIDs(const std::string& payload) {
  std::vector<UUID> ids;
  std::size_t start = 0;
  // A missing line break gives npos, which min turns into the payload's end; start then passes the
  // size and the loop stops.
  while (start <= payload.size()) {
    const std::size_t end = std::min(payload.find('\n', start), payload.size());
    if (auto id = UUID::fromString(platform::trimWhitespaceAndNewlines(payload.substr(start, end - start))))
      ids.push_back(*id);
    start = end + 1;
  }
  return ids;
}

std::optional<std::vector<PlacedImage>> moved(const std::vector<PlacedImage>& images, const std::vector<UUID>& ids,
                                              int dropRow) {
  std::vector<std::size_t> indexes;
  for (const auto& id : ids) {
    auto it = std::find_if(images.begin(), images.end(), [&](const PlacedImage& image) { return image.id() == id; });
    if (it != images.end()) indexes.push_back(static_cast<std::size_t>(it - images.begin()));
  }
  // Index order makes the moved images keep their sheet order, whatever order the ids came in. A
  // repeated id counts once.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  if (indexes.empty()) return std::nullopt;
  std::vector<PlacedImage> movedImages, remaining;
  for (std::size_t i = 0; i < images.size(); ++i)
    (std::binary_search(indexes.begin(), indexes.end(), i) ? movedImages : remaining).push_back(images[i]);
  // The drop row counts rows before removal, so the moved rows above it are subtracted. Moving A
  // and C of A B C D to row 3 leaves B D; two moved rows lie above, so they go in at 1, giving B A
  // C D.
  const auto below = std::count_if(indexes.begin(), indexes.end(),
                                   [&](std::size_t i) { return static_cast<long>(i) < static_cast<long>(dropRow); });
  const long insertion = std::clamp(static_cast<long>(dropRow) - static_cast<long>(below), 0L,
                                    static_cast<long>(remaining.size()));
  remaining.insert(remaining.begin() + insertion, movedImages.begin(), movedImages.end());
  return remaining;
}

}  // namespace app::ImageQueueTable
