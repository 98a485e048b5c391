/*
 * Places tags in two passes: the first fixes the offsets and the total size, the second writes
 * header, directory and data to match. The header comes first yet holds the total, so sizes must
 * be known before a byte is written. Aliases add directory entries that share a tag's data.
 */
#include "VelinorApp/CurveFiles/ICCProfileLayout.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace app {

ICCBytes ICCProfileLayout::assemble(const std::vector<PendingTag>& tags) const {
  struct Entry {
    std::string sig;
    std::size_t offset;
    std::size_t size;
  };
  const std::size_t count = tags.size() + aliases.size();
  // 128 header bytes and a 4-byte count precede the directory of 12-byte entries.
  std::size_t end = 132 + 12 * count + gapAfterDirectory;
  std::vector<Entry> entries;
  std::map<std::string, Entry> bySignature;
  for (const auto& tag : tags) {
    const std::size_t offset = (end + 3) / 4 * 4;
    entries.push_back({tag.sig, offset, tag.blob.size()});
    // Aliases and the data pass look tags up here, so signatures in tags must be distinct. An
    // alias cannot name another alias.
    bySignature[tag.sig] = entries.back();
    end = offset + tag.blob.size();
  }
  for (const auto& [alias, target] : aliases) {
    const auto it = bySignature.find(target);
    if (it == bySignature.end()) throw std::invalid_argument("ICC alias of a missing tag");
    entries.push_back({alias, it->second.offset, it->second.size});
  }
  if (sortedDirectory)
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sig < b.sig; });
  const std::size_t size = (end + 3) / 4 * 4;
  if (size > 0xFFFFFFFFu) throw std::invalid_argument("ICC profile too large");

  ICCBytes profile = ICCEncoding::header(static_cast<std::uint32_t>(size), "prtr", "RGB ", "Lab ", 0, "FWIC");
  profile.reserve(size);
  ICCEncoding::appendUInt32(static_cast<std::uint32_t>(count), profile);
  for (const auto& entry : entries) {
    ICCEncoding::appendSignature(entry.sig, profile);
    ICCEncoding::appendUInt32(static_cast<std::uint32_t>(entry.offset), profile);
    ICCEncoding::appendUInt32(static_cast<std::uint32_t>(entry.size), profile);
  }
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Offsets rise in tag order, so this only grows the buffer and zero-fills the gap, even when
    // the directory was sorted.
    profile.resize(bySignature[tags[i].sig].offset, 0);
    profile.insert(profile.end(), tags[i].blob.begin(), tags[i].blob.end());
  }
  profile.resize(size, 0);
  return profile;
}

}  // namespace app
