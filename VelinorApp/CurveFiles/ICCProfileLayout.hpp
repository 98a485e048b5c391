#pragma once
// Lays tags out into a whole profile: the header, the tag directory, then
// each tag's data at the running end rounded up to four.
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include <string>
#include <utility>
#include <vector>

namespace app {

struct PendingTag {
  std::string sig;
  ICCBytes blob;
};

struct ICCProfileLayout {
  // Directory entries that point at another tag's data: (alias, tag).
  std::vector<std::pair<std::string, std::string>> aliases;
  // Zero bytes between the directory and the first tag.
  std::size_t gapAfterDirectory = 0;
  // Directory entries sorted by signature rather than in tag order.
  bool sortedDirectory = false;

  // A "prtr" profile from RGB to Lab, intent 0, creator "FWIC".
  ICCBytes assemble(const std::vector<PendingTag>& tags) const;
};

}  // namespace app
