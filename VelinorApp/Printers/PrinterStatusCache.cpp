/*
 * Asks the CUPS server for its printers with a hand-built IPP request and keeps the display names
 * of those that report being offline. A refresh sends the request on a background queue, parses
 * the answer into attribute groups and replaces the snapshot under the state's lock; readers only
 * copy what is there. The snapshot stays unpopulated until a first answer succeeds, and a failed
 * request leaves the old one in place.
 */
#include "VelinorApp/Printers/PrinterStatusCache.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/IppRequest.hpp"

#include <cups/cups.h>

namespace app {

namespace {

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// IPP lengths are two bytes, high byte first, so 18 becomes 00 12 in hex; a length must stay below
// 65536.
void appendLength(std::vector<std::uint8_t>& to, std::size_t length) {
  to.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
  to.push_back(static_cast<std::uint8_t>(length & 0xFF));
}

std::string textOf(std::span<const std::uint8_t> bytes) {
  return platform::decodeUTF8(bytes).value_or(std::string());
}

}  // namespace

// The state is held by a shared pointer so that queued work can watch it weakly and notice that
// the cache is gone.
PrinterStatusCache::PrinterStatusCache() : state_(std::make_shared<State>()) {}
PrinterStatusCache::~PrinterStatusCache() = default;

PrinterStatusCache& PrinterStatusCache::shared() {
  static PrinterStatusCache* const cache = new PrinterStatusCache();  // kept for the process
  return *cache;
}

std::vector<std::uint8_t> PrinterStatusCache::encodeInt32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

std::vector<std::uint8_t> PrinterStatusCache::encodeAttribute(std::uint8_t tag, const std::string& name,
                                                              const std::string& value) {
  std::vector<std::uint8_t> bytes{tag};
  appendLength(bytes, name.size());
  bytes.insert(bytes.end(), name.begin(), name.end());
  appendLength(bytes, value.size());
  bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

std::vector<std::uint8_t> PrinterStatusCache::getPrintersRequest() {
  // IPP version 2.0, then operation 0x4002, CUPS-Get-Printers; the request number follows as four
  // bytes.
  std::vector<std::uint8_t> body{0x02, 0x00, 0x40, 0x02};
  append(body, encodeInt32(1));
  // 0x01 opens the operation attributes and 0x03 ends the request's attributes. IPP wants the
  // charset first and the language second.
  body.push_back(0x01);
  append(body, encodeAttribute(0x47, "attributes-charset", "utf-8"));
  append(body, encodeAttribute(0x48, "attributes-natural-language", "en"));
  append(body, encodeAttribute(0x44, "requested-attributes", "printer-info"));
  // The empty name makes this a second value of requested-attributes.
  append(body, encodeAttribute(0x44, "", "printer-state-reasons"));
  body.push_back(0x03);
  return body;
}

std::optional<std::vector<std::uint8_t>> PrinterStatusCache::sendGetPrinters(std::chrono::duration<double> timeout) {
  const auto body = getPrintersRequest();
  // libcups keeps the server it found per thread, and the pool's threads
  // outlive a change of the configured server: ask afresh.
  cupsSetServer(nullptr);
  return platform::postIppRequest(body, timeout);
}

std::optional<std::vector<PrinterStatusCache::AttributeGroup>> PrinterStatusCache::parseAttributeGroups(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 9) return std::nullopt;
  // The high byte of the status code is zero for the successful codes.
  if (bytes[2] != 0) return std::nullopt;
  std::vector<AttributeGroup> groups;
  AttributeGroup group;
  std::string name;
  std::size_t at = 8;
  const auto length16 = [&](std::size_t offset) {
    return static_cast<std::size_t>(bytes[offset]) << 8 | static_cast<std::size_t>(bytes[offset + 1]);
  };
  while (at < bytes.size()) {
    const std::uint8_t tag = bytes[at];
    if (tag == 0x03) break;
    // Tags below 0x10 are delimiters that start a new group. Clearing the name keeps later values
    // from joining an attribute of the group before.
    if (tag < 0x10) {
      if (!group.empty()) groups.push_back(std::move(group));
      group = {};
      name.clear();
      ++at;
      continue;
    }
    // Each length is checked before its bytes are read. A cut-off attribute ends the parsing, and
    // what was complete by then is still returned.
    if (at + 3 > bytes.size()) break;
    const std::size_t nameLength = length16(at + 1);
    const std::size_t nameStart = at + 3;
    if (nameStart + nameLength + 2 > bytes.size()) break;
    const std::size_t valueLength = length16(nameStart + nameLength);
    const std::size_t valueStart = nameStart + nameLength + 2;
    if (valueStart + valueLength > bytes.size()) break;
    const std::string attributeName = textOf(bytes.subspan(nameStart, nameLength));
    const std::string value = textOf(bytes.subspan(valueStart, valueLength));
    // An attribute without a name adds a value to the one before it. With name length 0 and value
    // length 21, the value starts 5 bytes after the tag's position and the next attribute 26 bytes
    // after it.
    if (!attributeName.empty()) name = attributeName;
    if (!name.empty()) group[name].push_back(value);
    at = valueStart + valueLength;
  }
  if (!group.empty()) groups.push_back(std::move(group));
  return groups;
}

std::optional<std::set<std::string>> PrinterStatusCache::fetchOfflineDisplayNames(
    std::chrono::duration<double> timeout) {
  const auto body = sendGetPrinters(timeout);
  if (!body) return std::nullopt;
  return offlineDisplayNames(*body);
}

std::optional<std::set<std::string>> PrinterStatusCache::offlineDisplayNames(std::span<const std::uint8_t> body) {
  const auto groups = parseAttributeGroups(body);
  if (!groups) return std::nullopt;
  std::set<std::string> offline;
  for (const AttributeGroup& group : *groups) {
    const auto info = group.find("printer-info");
    // Groups without a display name, such as the answer's operation attributes, are passed over.
    if (info == group.end() || info->second.empty()) continue;
    const auto reasons = group.find("printer-state-reasons");
    if (reasons == group.end()) continue;
    for (const std::string& reason : reasons->second)
      if (reason.starts_with("offline-report")) offline.insert(info->second.front());
  }
  return offline;
}

void PrinterStatusCache::refresh(std::function<void()> completion) {
  Snapshot old;
  {
    std::lock_guard guard(state_->lock);
    // A call during a running refresh is dropped along with its completion.
    if (state_->isRefreshing) return;
    state_->isRefreshing = true;
    old = state_->snapshot;
  }
  std::weak_ptr<State> weak = state_;
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([weak, old = std::move(old), completion = std::move(completion)] {
        auto names = fetchOfflineDisplayNames(std::chrono::seconds(2));
        const auto state = weak.lock();
        if (!state) return;
        bool changed = false;
        {
          std::lock_guard guard(state->lock);
          // Reset before the failure check, or one failed request would block every later refresh.
          state->isRefreshing = false;
          if (!names) return;
          // The first answer counts as a change even when no printer is offline; after that, an
          // unchanged set brings no completion.
          changed = !old.isPopulated || old.offlineDisplayNames != *names;
          state->snapshot = {std::move(*names), true};
        }
        if (changed && completion) platform::mainQueue().async(completion);
      });
}

PrinterStatusCache::Snapshot PrinterStatusCache::currentSnapshot() const {
  std::lock_guard guard(state_->lock);
  return state_->snapshot;
}

bool PrinterStatusCache::isRefreshing() const {
  std::lock_guard guard(state_->lock);
  return state_->isRefreshing;
}

}  // namespace app
