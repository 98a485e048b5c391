#pragma once
// The rules of the ICC profile chooser: the profiles offered, the ones the
// search text leaves, the count line, which row starts selected and whether
// Choose can be pressed. Plain state; the window draws it.
#include "VelinorApp/Printers/ICCProfileInfo.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

class ICCProfilePicker {
 public:
  // The search starts with the first model number of the printer that some
  // profile mentions, so the printer's own profiles come first.
  ICCProfilePicker(std::vector<ICCProfileInfo> profiles, std::optional<std::string> selectedPath,
                   const std::string& printerName);

  const std::vector<ICCProfileInfo>& all() const { return all_; }
  const std::vector<ICCProfileInfo>& filtered() const { return filtered_; }
  const std::optional<std::string>& selectedPath() const { return selectedPath_; }
  const std::string& searchText() const { return searchText_; }
  void setSearchText(std::string text);

  // "12 profiles", or "3 of 12 profiles" while the search hides some.
  std::string countText() const;
  // The preselected profile's row when the search shows it, else row 0;
  // none for an empty list.
  std::optional<int> initialRow() const;
  bool canChoose() const { return !filtered_.empty(); }
  // The profile of a row; none outside the list.
  std::optional<ICCProfileInfo> profile(int row) const;
  // The folder shown under the name.
  static std::string folder(const ICCProfileInfo& profile);

 private:
  std::vector<ICCProfileInfo> all_;
  std::vector<ICCProfileInfo> filtered_;
  std::optional<std::string> selectedPath_;
  std::string searchText_;
};

}  // namespace app
