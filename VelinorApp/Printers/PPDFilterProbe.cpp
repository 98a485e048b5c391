#include "VelinorApp/Printers/PPDFilterProbe.hpp"

#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace app {

namespace {

struct Facts {
  PPDFilterProbe::FilterKind filter = PPDFilterProbe::FilterKind::none;
  bool vendorColorMatchingName = false;
};

std::string trimmedNickName(std::string_view s) { return platform::trimCharacters(s, " \t\"\r"); }

void read(const std::string& text, std::map<std::string, Facts>& table) {
  std::optional<std::string> nickName;
  Facts facts;
  bool seenOpenUI = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.starts_with("*NickName:")) nickName = trimmedNickName(line.substr(10));
    if (line.starts_with("*OpenUI")) seenOpenUI = true;
    if (!seenOpenUI && line.starts_with("*APCustomColorMatchingName")) facts.vendorColorMatchingName = true;
    if (line.starts_with("*cupsFilter")) {
      const std::string l = platform::lowercased(line);
      if (l.find("quadtoneprint") != std::string::npos) facts.filter = PPDFilterProbe::FilterKind::quadToneRIP;
      else if (l.find("rastertosorvane") != std::string::npos) facts.filter = PPDFilterProbe::FilterKind::sorvaneRIP;
      else if (l.find("piezo") != std::string::npos) facts.filter = PPDFilterProbe::FilterKind::piezography;
    }
  }
  if (nickName && !nickName->empty()) table.emplace(*nickName, facts);
}

std::mutex lock;
std::optional<std::map<std::string, Facts>> installed;

std::optional<Facts> factsFor(const std::string& nickName) {
  if (nickName.empty()) return std::nullopt;
  std::map<std::string, Facts> table;
  {
    std::lock_guard guard(lock);
    if (installed) table = *installed;
  }
  if (table.empty()) {
    for (const platform::QueuePPD& ppd : platform::ppdsOfAllQueues())
      if (const auto text = MediaPresetCapture::ppdTextFromBytes(ppd.bytes)) read(*text, table);
    std::lock_guard guard(lock);
    installed = table;
  }
  const auto it = table.find(nickName);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace

PPDFilterProbe::FilterKind PPDFilterProbe::filterKind(const std::string& nickName) {
  const auto facts = factsFor(nickName);
  return facts ? facts->filter : FilterKind::none;
}

bool PPDFilterProbe::hasVendorColorMatchingName(const std::string& nickName) {
  const auto facts = factsFor(nickName);
  return facts && facts->vendorColorMatchingName;
}

void PPDFilterProbe::forget() {
  std::lock_guard guard(lock);
  installed.reset();
}

}  // namespace app
