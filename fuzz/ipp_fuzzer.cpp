// A CUPS-Get-Printers reply as the printer status cache reads it into the
// printers reported offline. Attribute groups that parse are encoded the way
// the cache writes its request and parse back equal.
#include "VelinorApp/Printers/PrinterStatusCache.hpp"
#include "fuzz/FuzzSupport.hpp"

#include <algorithm>

namespace {

using Cache = app::PrinterStatusCache;

// Builds a message that parseAttributeGroups can read: version 2.0, a zero status, request id 1,
// the groups, then the end tag 0x03. IPP marks a further value of the same attribute by an empty
// name, so only value 0 carries the name: {"printer-info": ["A", "B"]} is written as
// printer-info=A followed by an unnamed B.
std::vector<std::uint8_t> encoded(const std::vector<Cache::AttributeGroup>& groups) {
  std::vector<std::uint8_t> body{2, 0, 0, 0};
  const auto id = Cache::encodeInt32(1);
  body.insert(body.end(), id.begin(), id.end());
  for (const auto& group : groups) {
    body.push_back(0x04);  // printer attributes
    for (const auto& [name, values] : group)
      for (std::size_t i = 0; i < values.size(); ++i) {
        const auto attribute = Cache::encodeAttribute(0x41, i == 0 ? name : std::string(), values[i]);
        body.insert(body.end(), attribute.begin(), attribute.end());
      }
  }
  body.push_back(0x03);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto offline = Cache::offlineDisplayNames(bytes);
  const auto groups = Cache::parseAttributeGroups(bytes);
  fuzz::expect(offline.has_value() == groups.has_value(), "an answer that parses gives an offline set");
  if (!groups) {
    // The size test must come first, because it keeps data[2] from being read on a shorter input.
    // Nine bytes are the 8-byte header and one tag, and data[2] is the high byte of the status,
    // which is 0 for IPP's successful codes.
    fuzz::expect(size < 9 || data[2] != 0, "only a short answer or an unsuccessful status is refused");
    return 0;
  }
  for (const auto& name : *offline) {
    const bool listed = std::any_of(groups->begin(), groups->end(), [&](const Cache::AttributeGroup& group) {
      const auto info = group.find("printer-info");
      return info != group.end() && !info->second.empty() && info->second.front() == name;
    });
    fuzz::expect(listed, "an offline name is a printer's printer-info");
  }
  for (const auto& group : *groups) {
    fuzz::expect(!group.empty(), "a parsed group holds attributes");
    // IPP stores name and value lengths in two bytes, so anything above 65535 cannot be encoded
    // again and the input ends here without the round trip.
    for (const auto& [name, values] : group)
      for (const auto& value : values)
        if (name.size() > 0xFFFF || value.size() > 0xFFFF) return 0;
  }
  fuzz::expect(Cache::parseAttributeGroups(encoded(*groups)) == groups, "encoded groups parse back equal");
  return 0;
}
