/*
 * Answers questions about a driver by nickname from one table, parsed from the PPDs of all queues
 * and shared by the process. Each lookup goes through headersByNickName, which rebuilds the table
 * when the folder stamp differs or the stale flag is set. One thread builds with the lock released
 * while others wait for its result. A table is not altered once published, so a caller can go on
 * using an older one during a rebuild.
 */
#include "VelinorApp/Printers/PPDFilterProbe.hpp"

#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <unicode/uchar.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace app {

namespace {

std::string asciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool isNumeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// What tells a changed PPD folder: its path and modification time (a queue
// added, removed or given a new PPD replaces a file there).
std::string folderStamp() {
  const auto folder = platform::DriverRoots::current().cupsPPDFolder;
  std::error_code error;
  // The time covers files added, removed or renamed, not one rewritten in place; the notification
  // and forget() serve for that. An unreadable folder gives the constant "-", so it does not cause
  // a rebuild on each call.
  const auto time = std::filesystem::last_write_time(folder, error);
  return folder.string() + '\n' + (error ? std::string("-") : std::to_string(time.time_since_epoch().count()));
}

struct Cache {
  // Guards the fields below, never held while PPDs are read: a caller that
  // finds a build under way waits for its table.
  std::mutex lock;
  std::condition_variable built;
  bool building = false;
  std::shared_ptr<const PPDFilterProbe::Table> table;
  std::string stamp;
  // Set without the lock, by the notification or forget(), hence atomic.
  std::atomic<bool> stale{false};
  platform::NotificationCenter::ObserverToken observer;
};

Cache& cache() {
  // Never destroyed, so the pointer the observer captured stays valid through process exit.
  static Cache* const c = [] {
    auto* made = new Cache();  // kept for the process
    made->observer = platform::NotificationCenter::defaultCenter().addObserver(
        PPDFilterProbe::queuesChangedNotification, [made](const platform::Notification&) { made->stale = true; });
    return made;
  }();
  return *c;
}

PPDFilterProbe::Table buildTable() {
  PPDFilterProbe::Table table;
  for (const platform::QueuePPD& ppd : platform::ppdsOfAllQueues()) {
    const auto text = QueuePPDText::ppdTextFromBytes(ppd.bytes);
    if (!text) continue;
    PPDFilterProbe::Header header = PPDFilterProbe::header(*text);
    if (!header.nickName) continue;
    auto [it, inserted] = table.try_emplace(*header.nickName, header);
    // When queues share a nickname the later header wins, except that one without a known filter
    // does not replace one that has it: sorvaneRIP then none keeps sorvaneRIP, while none then
    // quadToneRIP ends as quadToneRIP.
    if (!inserted && !(header.kind == PPDFilterProbe::FilterKind::none &&
                       it->second.kind != PPDFilterProbe::FilterKind::none))
      it->second = header;
  }
  return table;
}

}  // namespace

std::optional<std::string> PPDFilterProbe::version(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::u32string word = platform::codePoints(text.substr(start, end - start));
    start = end + 1;
    // In "Printer 24 v2 3.1.0", "24" lacks a dot and "v2" starts with a letter, so the result is
    // "3.1.0".
    if (word.empty() || !isNumeric(word[0]) || word.find(U'.') == std::u32string::npos) continue;
    bool only = true;
    for (char32_t c : word) only = only && (c == U'.' || isNumeric(c));
    if (only) return platform::fromCodePoints(word);
  }
  return std::nullopt;
}

PPDFilterProbe::Header PPDFilterProbe::header(std::string_view text) {
  Header result;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // A CRLF PPD's lines carry the CR into the nickname otherwise.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    // The first nickname counts. Blanks outside the quotes are trimmed before the quotes
    // themselves.
    if (!result.nickName && line.starts_with("*NickName:")) {
      result.nickName = platform::trimCharacters(platform::trim(line.substr(10)), "\"");
    } else if (line.starts_with("*cupsFilter")) {
      // With several filter lines, an unknown filter leaves the kind alone and a later known one
      // replaces an earlier one.
      const std::string lower = asciiLower(line);
      if (lower.find("quadtoneprint") != std::string::npos) result.kind = FilterKind::quadToneRIP;
      else if (lower.find("rastertosorvane") != std::string::npos) result.kind = FilterKind::sorvaneRIP;
      else if (lower.find("piezography") != std::string::npos) result.kind = FilterKind::piezography;
    } else if (line.starts_with("*APCustomColorMatchingName")) {
      result.hasVendorColorMatchingName = true;
    }
    if (line.starts_with("*OpenUI")) break;
  }
  return result;
}

std::shared_ptr<const PPDFilterProbe::Table> PPDFilterProbe::headersByNickName() {
  Cache& c = cache();
  // Taken before the PPDs are read: if the folder changes during the build, the stored stamp is
  // already old and the next call rebuilds.
  const std::string stamp = folderStamp();
  std::unique_lock guard(c.lock);
  if (c.building) {
    c.built.wait(guard, [&] { return !c.building; });
    if (c.table) return c.table;
  }
  if (c.table && !c.stale && stamp == c.stamp) return c.table;
  c.building = true;
  // Cleared before reading starts, so a change posted during the build sets it again and is not
  // lost.
  c.stale = false;
  guard.unlock();
  std::shared_ptr<const Table> table;
  try {
    table = std::make_shared<const Table>(buildTable());
  } catch (...) {
    // A failed build becomes an empty table, so the result is never null. Control must still reach
    // the lines below, since waiters sleep until building is reset.
    table = std::make_shared<const Table>();
  }
  guard.lock();
  c.table = table;
  c.stamp = stamp;
  c.building = false;
  c.built.notify_all();
  return table;
}

PPDFilterProbe::FilterKind PPDFilterProbe::filterKind(const std::string& nickName) {
  if (nickName.empty()) return FilterKind::none;
  const auto table = headersByNickName();
  const auto it = table->find(nickName);
  return it == table->end() ? FilterKind::none : it->second.kind;
}

bool PPDFilterProbe::hasVendorColorMatchingName(const std::string& nickName) {
  if (nickName.empty()) return false;
  const auto table = headersByNickName();
  const auto it = table->find(nickName);
  return it != table->end() && it->second.hasVendorColorMatchingName;
}

void PPDFilterProbe::forget() { cache().stale = true; }

void PPDFilterProbe::postQueuesChanged() {
  platform::NotificationCenter::defaultCenter().post(queuesChangedNotification);
}

}  // namespace app
