#pragma once
// The rules of the layout window's image table: the row's profile title,
// which sheet selection a table selection means, how dragged rows reorder the
// sheet and how a row drag is carried.
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/UUID.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app::ImageQueueTable {

inline constexpr const char* rowType = "com.marlecourt.vln.imagequeue.row";
inline constexpr int rowHeight = 56;

// The row's assign-profile title: the image's profile, else the sheet's
// default followed by " (sheet)", each with " ▾"; "Assign Profile…" without either.
std::string profileButtonTitle(const SheetDocument& document, const PlacedImage& image);

struct Selection {
  std::set<UUID> ids;
  std::optional<UUID> anchor;
};
// Selected rows outside the image list are dropped; the anchor is the
// current row when it is kept, else the last kept row.
Selection sheetSelection(const std::vector<int>& selectedRows, std::optional<int> currentRow,
                         const std::vector<PlacedImage>& images);

// One UUID string per line; lines that are not UUIDs are skipped on reading.
std::string rowPayload(const std::vector<UUID>& ids);
std::vector<UUID> payloadIDs(const std::string& payload);

// The list with the images of these ids moved to the drop row (a row past the
// end inserts at the end); none when no id is on the sheet.
std::optional<std::vector<PlacedImage>> moved(const std::vector<PlacedImage>& images, const std::vector<UUID>& ids,
                                              int dropRow);

}  // namespace app::ImageQueueTable
