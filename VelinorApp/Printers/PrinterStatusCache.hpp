#pragma once
// The printers the print server reports offline, refreshed in the background
// by one CUPS-Get-Printers request. Readers see the last snapshot at once;
// the lock is never held over the request. Nothing is shown or logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace app {

class PrinterStatusCache {
 public:
  struct Snapshot {
    std::set<std::string> offlineDisplayNames;
    bool isPopulated = false;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  using AttributeGroup = std::map<std::string, std::vector<std::string>>;

  PrinterStatusCache();
  ~PrinterStatusCache();
  PrinterStatusCache(const PrinterStatusCache&) = delete;
  PrinterStatusCache& operator=(const PrinterStatusCache&) = delete;

  static PrinterStatusCache& shared();

  // Returns at once. The completion runs on the main queue only when the
  // snapshot changed (or was not populated before); a call made while a
  // refresh is under way is dropped and its completion never runs.
  void refresh(std::function<void()> completion);
  Snapshot currentSnapshot() const;
  bool isRefreshing() const;

  static std::optional<std::set<std::string>> fetchOfflineDisplayNames(std::chrono::duration<double> timeout);
  // The offline set of an answer's body; none when it does not parse.
  static std::optional<std::set<std::string>> offlineDisplayNames(std::span<const std::uint8_t> body);
  static std::optional<std::vector<std::uint8_t>> sendGetPrinters(std::chrono::duration<double> timeout);
  static std::optional<std::vector<AttributeGroup>> parseAttributeGroups(std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> encodeAttribute(std::uint8_t tag, const std::string& name, const std::string& value);
  static std::vector<std::uint8_t> encodeInt32(std::int32_t value);
  // The 135-byte request body.
  static std::vector<std::uint8_t> getPrintersRequest();

 private:
  struct State {
    mutable std::mutex lock;
    Snapshot snapshot;
    bool isRefreshing = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace app
