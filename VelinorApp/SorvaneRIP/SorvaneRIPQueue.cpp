/*
 * Reads the text of a PPD into a queue description and lists the profile files in that queue's
 * folder. installedQueues hands the stored bytes of each PPD to fromPPD, which checks the head,
 * decodes the whole and leaves the parsing to fromPPDText. Other values that are absent or
 * unusable get a fallback; only a missing or empty driver id makes that parse fail. profileFiles
 * reaches the disk through curvesFolderURL, which checks the name and root again before joining
 * them.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"

#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/UnicodeText.hpp"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t headBytes = 16384;

// The first "\n*Keyword: \"" and the text up to the next double quote.
std::optional<std::string> quotedValue(std::string_view text, std::string_view keyword) {
  // The leading newline ties the keyword to the start of a line, so the same words inside another
  // line do not match, and neither does a keyword on the very first line of the text. A value
  // without a closing quote gives none, while "" gives an empty string.
  const std::string search = "\n" + std::string(keyword) + ": \"";
  const auto at = text.find(search);
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + search.size();
  const auto end = text.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(start, end - start));
}

// Empty pieces are left out: "K,,C," split at the comma gives "K" and "C", and an empty text gives
// no pieces at all.
std::vector<std::string> splitDropping(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Bytes that do not decode as UTF-8 are read as Latin-1, so there is text to search in either
// case. ASCII keywords come out the same both ways.
std::string decoded(const std::vector<std::uint8_t>& bytes) {
  return platform::decodeUTF8(bytes).value_or(platform::decodeLatin1(bytes));
}

}  // namespace

fs::path SorvaneRIPQueue::defaultCurvesRoot() { return SorvaneRIPInstallation::curvesFolder(); }

// The name becomes one folder below the curves root, so a slash or ".." in it would lead to some
// other folder.
bool SorvaneRIPQueue::isSafeQueueFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool SorvaneRIPQueue::isSafeCurvesRoot(const fs::path& root) {
  const std::string text = root.string();
  if (!root.is_absolute() || text.find('\0') != std::string::npos) return false;
  bool hasPart = false;
  // A trailing slash shows up here as an empty part: it is tolerated but does not count as a
  // folder. "/a/" passes with the part "a"; "/" has no part and fails.
  for (const fs::path& part : root.relative_path()) {
    if (part == "." || part == "..") return false;
    if (!part.empty()) hasPart = true;
  }
  return hasPart;
}

std::optional<SorvaneRIPQueue> SorvaneRIPQueue::fromPPDText(std::string_view text, const std::string& defaultName) {
  const auto driver = quotedValue(text, "*SorvaneDriverId");
  if (!driver || driver->empty()) return std::nullopt;
  SorvaneRIPQueue queue;
  queue.driver = *driver;
  if (const auto channels = quotedValue(text, "*SorvaneRawChannels"))
    queue.channels = platform::parseInteger(*channels).value_or(0);
  // Blanks around a code are trimmed after the split, so "K, C" gives "K" and "C", which compare
  // equal to codes written without blanks.
  for (const std::string& piece : splitDropping(quotedValue(text, "*SorvaneInkCodes").value_or(""), ','))
    queue.inkCodes.push_back(platform::trimCharacters(piece, " \t"));
  queue.slotOrder = splitDropping(quotedValue(text, "*SorvaneSlotOrder").value_or(""), ' ');
  const auto root = quotedValue(text, "*SorvaneCurvesRoot");
  queue.curvesRoot = root && isSafeCurvesRoot(*root) ? fs::path(*root) : defaultCurvesRoot();
  const auto name = quotedValue(text, "*SorvaneQueue");
  // defaultName is taken as it comes, without the folder name check; curvesFolderURL makes up for
  // that later.
  queue.name = name && isSafeQueueFolderName(*name) ? *name : defaultName;

  // The maps sort by key, so this list keeps the choices in the order the PPD maps them.
  std::vector<std::string> order;
  std::map<std::string, std::string> driverNames, texts;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("*SorvaneResolutionMap: ")) {
      const auto words = splitDropping(line.substr(23), ' ');
      if (words.size() != 2) continue;
      if (!driverNames.contains(words[0])) order.push_back(words[0]);
      // A choice mapped twice keeps its first place in the order and takes the last driver name.
      driverNames[words[0]] = words[1];
    } else if (line.starts_with("*Resolution ")) {
      const std::string_view rest = line.substr(12);
      const auto colon = rest.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view part = rest.substr(0, colon);
      // The text after the slash is what users see: "*Resolution 720dpi/720 DPI: ..." stores "720
      // DPI" under "720dpi". Without a slash the choice is its own text.
      const auto slash = part.find('/');
      if (slash == std::string_view::npos) texts[std::string(part)] = std::string(part);
      else texts[std::string(part.substr(0, slash))] = std::string(part.substr(slash + 1));
    } else if (line.starts_with("*DefaultResolution: ")) {
      queue.defaultResolutionChoice = platform::trimCharacters(line.substr(20), " \t");
    }
  }
  // Only mapped choices are listed, since the others have no driver name. The texts are joined
  // here, after the loop, because a *Resolution line may come before or after its map line.
  for (const std::string& choice : order) {
    const auto t = texts.find(choice);
    queue.resolutions.push_back({choice, t == texts.end() ? choice : t->second, driverNames[choice]});
  }
  return queue;
}

std::optional<SorvaneRIPQueue> SorvaneRIPQueue::fromPPD(std::span<const std::uint8_t> ppd,
                                                        const std::string& defaultName) {
  // Another driver's PPD is told by its head and not read further.
  const auto head = QueuePPDText::textBytes(ppd, headBytes);
  // The cut at headBytes can split a multibyte character; decoded then still yields text in which
  // the ASCII keyword is found.
  if (!head || decoded(*head).find("\n*SorvaneDriverId: \"") == std::string::npos) return std::nullopt;
  const auto whole = QueuePPDText::textBytes(ppd, platform::maximumPPDBytes);
  if (!whole) return std::nullopt;
  return fromPPDText(decoded(*whole), defaultName);
}

std::vector<SorvaneRIPQueue> SorvaneRIPQueue::installedQueues() {
  std::vector<SorvaneRIPQueue> queues;
  for (const platform::QueuePPD& ppd : platform::ppdsOfListedQueues())
    if (auto queue = fromPPD(ppd.bytes, ppd.queue)) queues.push_back(std::move(*queue));
  // Names that compare equal in this order keep the sequence in which the print layer listed them.
  const shared::unicode::LocalizedCaseInsensitiveOrder order;
  std::stable_sort(queues.begin(), queues.end(),
                   [&](const SorvaneRIPQueue& a, const SorvaneRIPQueue& b) { return order.compare(a.name, b.name) < 0; });
  return queues;
}

// The fields are public and a default name is not checked when parsed, so both parts are checked
// here, at the point where the path is made.
std::optional<fs::path> SorvaneRIPQueue::curvesFolderURL() const {
  if (!isSafeQueueFolderName(name) || !isSafeCurvesRoot(curvesRoot)) return std::nullopt;
  return curvesRoot / name;
}

std::vector<SorvaneRIPQueue::ProfileFile> SorvaneRIPQueue::profileFiles() const {
  std::vector<ProfileFile> files;
  const auto folder = curvesFolderURL();
  if (!folder) return files;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->c_str()), ::closedir);
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view raw(entry->d_name);
    // A name that does not convert to a profile name is skipped, which leaves out whatever else
    // lies in the folder. The path is built from the raw bytes, not from the converted name, so it
    // still opens the same file.
    const auto profileName = shared::SorvaneChromeProfile::sorvaneRIPNameForFileNameBytes(platform::asBytes(raw));
    if (!profileName) continue;
    files.push_back({*profileName, *folder / std::string(raw)});
  }
  const shared::unicode::LocalizedCaseInsensitiveOrder order;
  std::stable_sort(files.begin(), files.end(),
                   [&](const ProfileFile& a, const ProfileFile& b) { return order.compare(a.name, b.name) < 0; });
  return files;
}

}  // namespace app
