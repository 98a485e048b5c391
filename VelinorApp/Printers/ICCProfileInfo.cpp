/*
 * Walks the profile folders, keeps the files whose ICC header fits an RGB printer, and narrows a
 * list the caller holds by plain text search. Both filters compare the same way: a profile's name
 * and path are uppercased and stripped to letters, marks and numbers, and so is the text looked
 * for, so blanks, hyphens and case do not count. Because the path takes part, a folder named after
 * a printer or paper makes its profiles match too. The filters keep the order of the list they are
 * given.
 */
#include "VelinorApp/Printers/ICCProfileInfo.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/UnicodeText.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

bool isKeyCharacter(char32_t c) {
  return u_isalpha(static_cast<UChar32>(c)) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_M_MASK | U_GC_N_MASK));
}

std::string profileKey(const ICCProfileInfo& profile) {
  return ICCProfileInfo::normalizedKey(platform::uppercased(profile.name)) +
         ICCProfileInfo::normalizedKey(platform::uppercased(profile.path));
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// An ICC header holds the device class in bytes 12 to 15 and the colour space in bytes 16 to 19,
// so 20 bytes are enough; the blank in "RGB " is part of the signature. A file that is too short
// or cannot be read counts as no match and does not stop the scan.
bool isPrinterRGBHeader(const fs::path& file) {
  std::string header;
  try {
    header = platform::readFileHead(file, 20);
  } catch (const platform::Error&) {
    return false;
  }
  return header.size() == 20 && header.substr(12, 4) == "prtr" && header.substr(16, 4) == "RGB ";
}

}  // namespace

std::vector<fs::path> ICCProfileInfo::profileFolders() {
  const auto roots = platform::DriverRoots::current();
  return {roots.localColorProfiles, roots.userColorProfiles};
}

std::vector<ICCProfileInfo> ICCProfileInfo::installedPrinterProfiles() {
  std::vector<ICCProfileInfo> found;
  for (const fs::path& folder : profileFolders()) {
    std::error_code error;
    // A missing or unreadable folder sets the error, and the loop is skipped for that folder
    // alone.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      const std::string fileName = path.filename().string();
      if (fileName.starts_with('.')) {
        // With recursion switched off for a hidden folder, nothing beneath it is listed either.
        if (it->is_directory(error)) it.disable_recursion_pending();
        continue;
      }
      std::string extension = path.extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (extension != ".icc" && extension != ".icm") continue;
      // A failed check only drops this entry: increment sets the error afresh before the loop
      // tests it.
      if (!it->is_regular_file(error) || !isPrinterRGBHeader(path)) continue;
      found.push_back({path.stem().string(), path.string()});
    }
  }
  const shared::unicode::LocalizedCaseInsensitiveOrder order;
  std::stable_sort(found.begin(), found.end(),
                   [&](const ICCProfileInfo& a, const ICCProfileInfo& b) { return order.compare(a.name, b.name) < 0; });
  return found;
}

std::string ICCProfileInfo::normalizedKey(const std::string& text) {
  std::u32string kept;
  for (char32_t c : platform::codePoints(text))
    if (c != 0xFFFD && isKeyCharacter(c)) kept += c;
  return platform::fromCodePoints(kept);
}

// Collects the model number with up to four letters before it, then its shorter endings. "SC-P900"
// gives the key "SCP900" and the tokens SCP900, CP900 and P900, longest first.
std::vector<std::string> ICCProfileInfo::modelTokens(const std::string& printerName) {
  const std::string key = normalizedKey(platform::uppercased(printerName));
  std::set<std::string> tokens;
  // Matches of [A-Z]{0,4}[0-9]{3,4}, leftmost and not overlapping.
  std::size_t i = 0;
  while (i < key.size()) {
    std::size_t best = std::string::npos;
    std::size_t letters = 0;
    while (letters < 4 && i + letters < key.size() && key[i + letters] >= 'A' && key[i + letters] <= 'Z') ++letters;
    // Greedy letters, backing off until enough digits follow.
    for (std::size_t l = letters + 1; l-- > 0;) {
      std::size_t digits = 0;
      while (digits < 4 && i + l + digits < key.size() && isAsciiDigit(key[i + l + digits])) ++digits;
      if (digits >= 3) {
        best = l + digits;
        break;
      }
    }
    if (best == std::string::npos) {
      ++i;
      continue;
    }
    std::string match = key.substr(i, best);
    // Stopping at three characters keeps a bare three-digit number such as "900" out of the
    // tokens, while a bare "9900" stays in.
    while (match.size() > 3) {
      tokens.insert(match);
      match.erase(0, 1);
    }
    i += best;
  }
  std::vector<std::string> result(tokens.begin(), tokens.end());
  std::stable_sort(result.begin(), result.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return result;
}

std::vector<ICCProfileInfo> ICCProfileInfo::profilesMatchingPrinter(const std::string& printerName,
                                                                    const std::vector<ICCProfileInfo>& profiles) {
  const auto tokens = modelTokens(printerName);
  std::vector<ICCProfileInfo> kept;
  // A name without a model number matches no profile, unlike a paper text without words, which
  // keeps the whole list.
  if (tokens.empty()) return kept;
  for (const ICCProfileInfo& profile : profiles) {
    const std::string key = profileKey(profile);
    const bool matches = std::any_of(tokens.begin(), tokens.end(), [&](const std::string& token) {
      // Later occurrences are tried too, since the first may run into a digit: in "P9000P900" the
      // token P900 fails at position 0 and matches at 5.
      for (auto at = key.find(token); at != std::string::npos; at = key.find(token, at + 1))
        if (at + token.size() == key.size() || !isAsciiDigit(key[at + token.size()])) return true;
      return false;
    });
    if (matches) kept.push_back(profile);
  }
  return kept;
}

// Every word must occur somewhere in the key, in any order. "Hot Press, 305" gives HOT, PRESS and
// 305; a word of punctuation alone vanishes.
std::vector<ICCProfileInfo> ICCProfileInfo::profilesMatchingPaper(const std::string& text,
                                                                  const std::vector<ICCProfileInfo>& profiles) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of(" \t", start);
    if (end == std::string::npos) end = text.size();
    const std::string word = normalizedKey(platform::uppercased(text.substr(start, end - start)));
    if (!word.empty()) words.push_back(word);
    start = end + 1;
  }
  if (words.empty()) return profiles;
  std::vector<ICCProfileInfo> kept;
  for (const ICCProfileInfo& profile : profiles) {
    const std::string key = profileKey(profile);
    if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return key.find(w) != std::string::npos; }))
      kept.push_back(profile);
  }
  return kept;
}

}  // namespace app
