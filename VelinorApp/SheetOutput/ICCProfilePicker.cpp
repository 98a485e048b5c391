/*
 * Narrows a fixed list of profiles by a search text and answers the chooser's questions from the
 * narrowed list. Construction seeds the search from the printer name and runs it once; each later
 * setSearchText filters the full list again, so widening the text brings profiles back. Row
 * numbers index the filtered list and go stale after a new search.
 */
#include "VelinorApp/SheetOutput/ICCProfilePicker.hpp"

#include <filesystem>

namespace app {

ICCProfilePicker::ICCProfilePicker(std::vector<ICCProfileInfo> profiles, std::optional<std::string> selectedPath,
                                   const std::string& printerName)
    : all_(std::move(profiles)), filtered_(all_), selectedPath_(std::move(selectedPath)) {
  // Tokens are tried in order and the first with a match wins; with no match the search text stays
  // empty.
  for (const auto& token : ICCProfileInfo::modelTokens(printerName)) {
    if (!ICCProfileInfo::profilesMatchingPaper(token, all_).empty()) {
      searchText_ = token;
      break;
    }
  }
  setSearchText(searchText_);
}

void ICCProfilePicker::setSearchText(std::string text) {
  searchText_ = std::move(text);
  filtered_ = ICCProfileInfo::profilesMatchingPaper(searchText_, all_);
}

std::string ICCProfilePicker::countText() const {
  if (filtered_.size() == all_.size()) return std::to_string(all_.size()) + " profiles";
  return std::to_string(filtered_.size()) + " of " + std::to_string(all_.size()) + " profiles";
}

std::optional<int> ICCProfilePicker::initialRow() const {
  // A selected path hidden by the search falls through to the first row.
  if (selectedPath_)
    for (std::size_t i = 0; i < filtered_.size(); ++i)
      if (filtered_[i].path == *selectedPath_) return static_cast<int>(i);
  if (filtered_.empty()) return std::nullopt;
  return 0;
}

std::optional<ICCProfileInfo> ICCProfilePicker::profile(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= filtered_.size()) return std::nullopt;
  return filtered_[static_cast<std::size_t>(row)];
}

std::string ICCProfilePicker::folder(const ICCProfileInfo& profile) {
  return std::filesystem::path(profile.path).parent_path().string();
}

}  // namespace app
