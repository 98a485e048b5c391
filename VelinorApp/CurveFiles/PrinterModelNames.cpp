/*
 * Keeps one table of printer group names and titles and translates between them by exact,
 * case-sensitive comparison. Text that is not found comes back as given, so translating twice
 * gives the same result as translating once.
 */
#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"

#include <algorithm>

namespace app {

const std::vector<PrinterModelGroup>& printerModelGroups() {
  // Built on the first call and shared after that, so it is ready even when a member initialiser
  // asks for the menu titles. The lookups take the first match, so a new group needs a name and a
  // title that no other row uses.
  static const std::vector<PrinterModelGroup> groups{
      {"1400-1430", "1400/1430"},
      {"P400", "P400"},
      {"x800-x890", "x800-x890"},  // a range of models: the same in both spellings
      {"P600-P800", "P600/P800"},
      {"P700-P900", "P700/P900"},
      {"P4000-P6000-P8000", "P4000/P6000/P8000"},
      {"x900", "x900"},
      {"P5000-P7000-P9000", "P5000/P7000/P9000"},
      {"x600", "x600"},
      {"R1800", "R1800"},
  };
  return groups;
}

std::string printerModelMenuTitle(const std::string& nameOrTitle) {
  const auto& groups = printerModelGroups();
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const PrinterModelGroup& g) { return g.name == nameOrTitle; });
  return found == groups.end() ? nameOrTitle : found->title;
}

std::string printerModelGroupName(const std::string& titleOrName) {
  const auto& groups = printerModelGroups();
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const PrinterModelGroup& g) { return g.title == titleOrName; });
  return found == groups.end() ? titleOrName : found->name;
}

std::vector<std::string> PrinterModelNames::menuTitles() {
  std::vector<std::string> titles;
  for (const auto& group : printerModelGroups()) titles.push_back(group.title);
  return titles;
}

}  // namespace app
