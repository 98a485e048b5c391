// PPD facts: finding a printer's PPD through the print layer, reading it as
// text and the line rules for colour models, the 16-bit switch and media names.
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/Printers.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>

namespace app::MediaPresetCapture {

namespace {

// ---- Text ----
// Case rules are ICU's root locale (platform::lowercased), never the process locale.

std::string trimmed(std::string_view s) { return platform::trimCharacters(s, " \t"); }

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool containsAny(std::string_view haystack, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return contains(haystack, n); });
}

// Non-empty lines, cut at LF with one CR before it dropped: PPDs written
// with CR LF line ends read as the same lines.
std::vector<std::string_view> ppdLines(std::string_view text) {
  // The views point into the caller's text and copy nothing, so that text must outlive the list.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // With no LF left, end becomes text.size() and start one past it, which ends the loop. "a\n"
  // gives "a", then an empty rest that is dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

struct HeadParts {
  std::string before;  // before the slash, or the whole head
  // Absent without a slash, but an empty string when the slash is the last character.
  std::optional<std::string> after;  // after the slash
};

// The part of a rest before its first colon; none without a colon.
std::optional<std::string_view> headOf(std::string_view rest) {
  // The first colon counts, so colons further on, in the code of the choice, do no harm.
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return rest.substr(0, colon);
}

// Cuts at the first slash only: "Plain/Matte/Gloss" gives "Plain" and "Matte/Gloss". Blanks stay,
// so callers trim the parts.
HeadParts split(std::string_view head) {
  const auto slash = head.find('/');
  if (slash == std::string_view::npos) return {std::string(head), std::nullopt};
  return {std::string(head.substr(0, slash)), std::string(head.substr(slash + 1))};
}

// substr stops at the end of the line, so a line shorter than the prefix simply compares unequal.
bool beginsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// ---- Caches ----

struct CachedText {
  // Empty stands for a printer that is not listed; such a value is returned but never stored.
  std::string queue;
  // None for a listed queue without a PPD, an answer that is stored like any other.
  std::optional<std::string> text;
};

// Guards the text, colour model and bit depth caches. The mutex is not recursive and cachedText
// takes it itself, so callers must let go of it before they call cachedText.
std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}
// Guards the media type cache alone. No function here holds both locks at once, so there is no
// lock order to keep.
std::mutex& mediaTypeLock() {
  static std::mutex lock;
  return lock;
}
// An install changes the queue's PPD (its curve choices): the next look-up
// reads what the server offers now, not what it offered at first.
void watchQueueChanges() {
  // The static initialiser runs once, so both caches that call this share one observer.
  static const auto* token = new platform::NotificationCenter::ObserverToken(  // kept for the process
      platform::NotificationCenter::defaultCenter().addObserver(
          PPDFilterProbe::queuesChangedNotification, [](const platform::Notification&) { forgetAllPrinters(); }));
  (void)token;
}

// The comma expression registers the observer before the empty map is made, so no text is stored
// before changes are watched.
std::map<std::string, CachedText>& textCache() {
  static std::map<std::string, CachedText> cache = (watchQueueChanges(), std::map<std::string, CachedText>());
  return cache;
}
// The key is the printer name as asked for and the first of the pair its queue, which lets
// eraseFor match either. No observer is registered here: an entry is stored only after cachedText
// has touched the text cache, which does it.
std::map<std::string, std::pair<std::string, PPDColorModes>>& colorModeCache() {
  static std::map<std::string, std::pair<std::string, PPDColorModes>> cache;
  return cache;
}
// An inner nullopt is a stored answer as well: the queue is listed but offers no 16-bit switch,
// and its PPD need not be parsed again.
std::map<std::string, std::pair<std::string, std::optional<PPDBitDepthOption>>>& bitDepthCache() {
  static std::map<std::string, std::pair<std::string, std::optional<PPDBitDepthOption>>> cache;
  return cache;
}
// Holds the queue and a table from choice to display name. It registers the observer itself
// because it is filled through locate, without the text cache.
std::map<std::string, std::pair<std::string, std::map<std::string, std::string>>>& mediaTypeCache() {
  static std::map<std::string, std::pair<std::string, std::map<std::string, std::string>>> cache =
      (watchQueueChanges(), std::map<std::string, std::pair<std::string, std::map<std::string, std::string>>>());
  return cache;
}

// The printer's queue and its PPD text; no queue when the print system does
// not list the printer (or refuses the name), so nothing may be cached.
struct Located {
  std::optional<std::string> queue;
  std::optional<std::string> text;
};

// Asks the print system afresh on each call and turns its exceptions into an empty result.
Located locate(const std::string& printer) {
  Located located;
  try {
    located.queue = platform::queueForPrinter(printer);
    if (!located.queue) return located;
    if (const auto ppd = platform::ppdForQueue(*located.queue)) located.text = ppdTextFromBytes(ppd->bytes);
  } catch (const std::exception&) {
    // The queue may already be set when reading the PPD throws. Dropping it makes callers treat
    // the printer as not listed, so a passing failure is not cached.
    located.queue.reset();
    located.text.reset();
  }
  return located;
}

// The printer's queue and text through the text cache; the queue is empty
// when the printer is not listed.
CachedText cachedText(const std::string& printer) {
  if (printer.empty()) return {};
  {
    std::lock_guard guard(cacheLock());
    const auto it = textCache().find(printer);
    if (it != textCache().end()) return it->second;
  }
  // Runs without the lock, so a slow print system does not hold up look-ups of other printers. Two
  // threads may both get here for one printer; the later one overwrites the entry.
  const Located located = locate(printer);
  if (!located.queue) return {};
  CachedText value{*located.queue, located.text};
  std::lock_guard guard(cacheLock());
  textCache()[printer] = value;
  return value;
}

// Works on the caches whose value is a pair starting with the queue; the text cache holds a
// CachedText and needs its own loop in forgetPrinter. The caller must hold the lock of the map.
template <class Map>
void eraseFor(Map& map, const std::string& printerOrQueue) {
  for (auto it = map.begin(); it != map.end();) {
    if (it->first == printerOrQueue || it->second.first == printerOrQueue)
      it = map.erase(it);
    else
      ++it;
  }
}

}  // namespace

std::optional<std::string> ppdText(const std::string& printer) { return cachedText(printer).text; }

// Reads the PPD in one pass, so the default and the curve set line may stand before or after the
// choices. For black-and-white and for calibration the first fitting choice wins.
PPDColorModes parseColorModes(const std::string& text) {
  PPDColorModes modes;
  for (const std::string_view line : ppdLines(text)) {
    if (beginsWith(line, "*DefaultColorModel:")) {
      // 19 is the length of "*DefaultColorModel:", just as 12 below is that of "*ColorModel " with
      // its blank.
      modes.defaultChoice = trimmed(line.substr(19));
    } else if (beginsWith(line, "*OpenUI *SorvaneCurveSet")) {
      modes.hasSorvaneCurveSet = true;
    } else if (beginsWith(line, "*ColorModel ")) {
      const auto head = headOf(line.substr(12));
      if (!head) continue;
      const HeadParts parts = split(*head);
      const std::string choice = trimmed(parts.before);
      const std::string label = parts.after ? platform::lowercased(*parts.after) : std::string();
      // Every choice goes in, also the special ones, because repairColorModel takes a model
      // missing from this set as one the printer does not know.
      modes.choices.insert(choice);
      if (!modes.blackAndWhite &&
          (beginsWith(platform::uppercased(choice), "ABW") || contains(label, "advanced b&w") || contains(label, "advanced black"))) {
        modes.blackAndWhite = choice;
        // Keeps this choice from also becoming the calibration one. Once black-and-white is found,
        // later choices are only tested for calibration.
        continue;
      }
      // A choice listed twice is still the black-and-white one.
      if (!modes.calibration && choice != modes.blackAndWhite &&
          (contains(platform::uppercased(choice), "CAL") || contains(label, "calibrat")))
        modes.calibration = choice;
    }
  }
  return modes;
}

// Looks for two independent ways to switch: an option of its own whose translation speaks of 16
// bits, and a pair of colour models. Either one is enough for a result, and both may be present.
std::optional<PPDBitDepthOption> parseBitDepthOption(const std::string& text) {
  const std::vector<std::string_view> lines = ppdLines(text);

  std::optional<PPDBitDepthOption::VendorSwitch> vendorSwitch;
  {
    std::optional<std::string> keyword;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string_view line : lines) {
      // Until a keyword is found, only option openings are looked at; after that, only the choices
      // of that option.
      if (!keyword) {
        if (!beginsWith(line, "*OpenUI *")) continue;
        const std::string_view rest = line.substr(9);
        const auto head = headOf(rest);
        if (!head) continue;
        const auto slash = head->find('/');
        if (slash == std::string_view::npos) continue;
        const std::string translation = platform::lowercased(head->substr(slash + 1));
        // "*OpenUI *Depth/16 Bit Output: PickOne" has the translation "16 bit output", so the
        // keyword becomes "Depth". Both words must occur, in any order.
        if (contains(translation, "16") && contains(translation, "bit")) keyword = trimmed(head->substr(0, slash));
        continue;
      }
      // Ends the whole search, so a second option that speaks of 16 bits is not considered.
      if (beginsWith(line, "*CloseUI")) break;
      // The blank at the end keeps "*Depth " from matching the lines of a longer keyword such as
      // "*DepthMode".
      const std::string prefix = "*" + *keyword + " ";
      if (!beginsWith(line, prefix)) continue;
      const auto head = headOf(line.substr(prefix.size()));
      if (!head) continue;
      const HeadParts parts = split(*head);
      const std::string choice = trimmed(parts.before);
      // A choice without a translation serves as its own label.
      pairs.emplace_back(choice, parts.after ? trimmed(*parts.after) : choice);
    }
    if (keyword && pairs.size() >= 2) {
      std::optional<std::string> on, off;
      for (const auto& [choice, label] : pairs) {
        // Choice and label are tested together: "8/8 bit" gives "8 8 bit", which holds "8" and is
        // off; "16/16 bit" gives "16 16 bit", which holds no off word and is on.
        const std::string probe = platform::lowercased(choice + " " + label);
        const bool saysOff = containsAny(probe, {"off", "false", "0", "8"});
        // "none" holds "on": a choice that says off is never the on choice.
        if (!on && !saysOff && containsAny(probe, {"on", "true", "1", "16"})) on = choice;
        if (!off && saysOff) off = choice;
      }
      // Without both an on and an off choice there is nothing to switch between, and the option is
      // dropped.
      if (on && off && *on != *off) vendorSwitch = PPDBitDepthOption::VendorSwitch{*keyword, *off, *on};
    }
  }

  std::optional<std::string> colorModelOn, colorModelOff;
  {
    std::optional<std::string> defaultModel;
    std::vector<std::pair<std::string, bool>> entries;  // choice, sixteen-bit
    for (const std::string_view line : lines) {
      if (beginsWith(line, "*DefaultColorModel:")) {
        defaultModel = trimmed(line.substr(19));
      } else if (beginsWith(line, "*ColorModel ")) {
        const std::string_view rest = line.substr(12);
        const auto head = headOf(rest);
        if (!head) continue;
        // Starts after the colon. Whether a model has 16 bits is read from the code it runs, not
        // from its name.
        const std::string_view code = rest.substr(head->size() + 1);
        entries.emplace_back(trimmed(split(*head).before), contains(code, "cupsBitsPerColor 16"));
      }
    }
    const auto firstSixteen = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.second; });
    if (firstSixteen != entries.end()) {
      const std::string on = firstSixteen->first;
      // Replaces each "16" in the name of the 16-bit model. At the last character compare sees one
      // character only, which never equals "16".
      auto replaced = [&](const std::string& with) {
        std::string r;
        for (std::size_t i = 0; i < on.size();) {
          if (on.compare(i, 2, "16") == 0) {
            r += with;
            i += 2;
          } else {
            r += on[i++];
          }
        }
        return r;
      };
      // One entry of that name without 16 bits is enough.
      const auto isEightBitChoice = [&](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return !e.second && e.first == name; });
      };
      // For "RGB16" this tries "RGB8" and then "RGB", and takes the first that the PPD lists
      // without 16 bits. A name without "16" comes back unchanged and is turned down by the
      // comparison with on.
      for (const std::string& candidate : {replaced("8"), replaced("")}) {
        if (candidate != on && isEightBitChoice(candidate)) {
          colorModelOff = candidate;
          break;
        }
      }
      // A choice listed twice, once without 16 bits, is still no 8-bit counterpart.
      if (!colorModelOff && defaultModel && *defaultModel != on && isEightBitChoice(*defaultModel))
        colorModelOff = defaultModel;
      // The on model is set only together with its counterpart. applyBitDepth relies on this when
      // it reads colorModelOff after checking colorModelOn alone.
      if (colorModelOff) colorModelOn = on;
    }
  }

  if (!vendorSwitch && !colorModelOn) return std::nullopt;
  return PPDBitDepthOption{vendorSwitch, colorModelOn, colorModelOff};
}

// "*MediaType Plain/Plain Paper: ..." gives "Plain" the name "Plain Paper". Choices without a
// translation are left out, and callers then fall back to the choice itself.
std::map<std::string, std::string> parseMediaTypeNames(const std::string& text) {
  std::map<std::string, std::string> names;
  for (const std::string_view line : ppdLines(text)) {
    if (!beginsWith(line, "*MediaType ")) continue;
    const auto head = headOf(line.substr(11));
    if (!head) continue;
    const HeadParts parts = split(*head);
    if (!parts.after) continue;
    std::string choice = trimmed(parts.before), display = trimmed(*parts.after);
    // A choice listed twice keeps the later name.
    if (!choice.empty() && !display.empty()) names[choice] = display;
  }
  return names;
}

std::set<std::string> parseOptionKeywords(const std::string& text) {
  std::set<std::string> keywords;
  for (const std::string_view line : ppdLines(text)) {
    std::string_view rest;
    if (beginsWith(line, "*OpenUI *")) rest = line.substr(9);
    else if (beginsWith(line, "*JCLOpenUI *")) rest = line.substr(12);
    else continue;
    // "PageSize/Media Size: PickOne" is cut at the slash to "PageSize". If none of these
    // characters occurs, end is npos and the whole rest is taken.
    const auto end = rest.find_first_of("/: \t");
    const std::string keyword = trimmed(rest.substr(0, end));
    if (!keyword.empty()) keywords.insert(keyword);
  }
  return keywords;
}

std::map<std::string, std::set<std::string>> parseOptionChoices(const std::string& text) {
  std::set<std::string> keywords = parseOptionKeywords(text);
  std::map<std::string, std::set<std::string>> choices;
  for (const std::string_view line : ppdLines(text)) {
    // Default lines name a preset value and offer no choice.
    if (!beginsWith(line, "*") || beginsWith(line, "*Default")) continue;
    const auto space = line.find_first_of(" \t");
    if (space == std::string_view::npos) continue;
    // In "*PageSize A4/A4: ..." the blank is at 9, so the eight characters from 1 on give
    // "PageSize".
    const std::string option(line.substr(1, space - 1));
    // Other keywords have lines of the same shape, "*ImageableArea A4: ..." for one; only those
    // opened as an option count.
    if (!keywords.count(option)) continue;
    const auto head = headOf(line.substr(space + 1));
    if (!head) continue;
    const std::string choice = trimmed(split(*head).before);
    if (!choice.empty()) choices[option].insert(choice);
  }
  return choices;
}

// None means that nothing can be said: the printer is not listed, has no PPD, or the PPD lists no
// choices for the option.
std::optional<std::set<std::string>> offeredChoices(const std::string& printer, const std::string& option) {
  const CachedText cached = cachedText(printer);
  if (cached.queue.empty() || !cached.text) return std::nullopt;
  auto choices = parseOptionChoices(*cached.text);
  const auto found = choices.find(option);
  if (found == choices.end()) return std::nullopt;
  return std::move(found->second);
}

// Tries the exact name first, then ignores the case of ASCII letters, so "glossy" is found as
// "Glossy" under any locale.
bool offersChoice(const std::set<std::string>& choices, const std::string& choice) {
  const auto same = [&](const std::string& offered) {
    // Must come first: std::equal reads as many characters from choice as offered has.
    return offered.size() == choice.size() &&
           std::equal(offered.begin(), offered.end(), choice.begin(), [](char a, char b) {
             const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
             return lower(a) == lower(b);
           });
  };
  return choices.count(choice) || std::any_of(choices.begin(), choices.end(), same);
}

// Works on a copy and leaves info alone. Settings the PPD does not know go, apart from job
// options, and so do values its options do not offer.
platform::PrintInfo ownSettingsOnly(const platform::PrintInfo& info) {
  // What Qt's print panel adds of its own (job options, pages per sheet).
  static const std::set<std::string> jobOptions = {"number-up", "number-up-layout", "page-set", "page-ranges"};
  const CachedText cached = cachedText(info.printerName);
  platform::PrintInfo own = info;
  // A printer the print system does not list gives nothing to go by.
  if (cached.queue.empty()) return own;
  // A listed printer without a PPD yields no keywords, so only the job options remain.
  const std::string text = cached.text.value_or("");
  const std::set<std::string> keywords = parseOptionKeywords(text);
  const auto choices = parseOptionChoices(text);
  std::erase_if(own.printSettings, [&](const auto& setting) {
    const std::string& key = setting.first;
    if (!keywords.count(key)) return !jobOptions.count(key) && !beginsWith(key, "job-");
    // A choice the driver does not offer is not taken: the job goes without it.
    if (key == "PageSize" || key == "PageRegion") return false;  // the paper goes by its own rules
    // Null for a setting that is not held as a string; it cannot be compared with the choices and
    // stays.
    const auto* value = std::get_if<std::string>(&setting.second);
    const auto offered = choices.find(key);
    // With "Plain" and "Matte" on offer, "Glossy" is erased. An option without listed choices
    // keeps its value, and so does a "Custom." value, which is not among the listed names.
    return value && offered != choices.end() && !offersChoice(offered->second, *value) &&
           !beginsWith(*value, "Custom.");
  });
  return own;
}

PPDColorModes colorModes(const std::string& printer) {
  {
    std::lock_guard guard(cacheLock());
    const auto it = colorModeCache().find(printer);
    if (it != colorModeCache().end()) return it->second.second;
  }
  const CachedText cached = cachedText(printer);
  const PPDColorModes modes = parseColorModes(cached.text.value_or(""));
  // An empty queue means not listed or failed, so the empty modes are returned but not kept, and
  // the next call asks again.
  if (!cached.queue.empty()) {
    std::lock_guard guard(cacheLock());
    colorModeCache()[printer] = {cached.queue, modes};
  }
  return modes;
}

std::optional<PPDBitDepthOption> bitDepthOption(const std::string& printer) {
  if (printer.empty()) return std::nullopt;
  {
    std::lock_guard guard(cacheLock());
    const auto it = bitDepthCache().find(printer);
    if (it != bitDepthCache().end()) return it->second.second;
  }
  const CachedText cached = cachedText(printer);
  // A missing PPD and a PPD without a switch give the same nullopt; the queue below decides
  // whether it is stored.
  const std::optional<PPDBitDepthOption> option =
      cached.text ? parseBitDepthOption(*cached.text) : std::nullopt;
  if (!cached.queue.empty()) {
    std::lock_guard guard(cacheLock());
    bitDepthCache()[printer] = {cached.queue, option};
  }
  return option;
}

// Goes past the caches on purpose of locate: each call reads the PPD anew and stores nothing.
std::map<std::string, std::string> mediaTypeNames(const std::string& printer) {
  if (printer.empty()) return {};
  const Located located = locate(printer);
  return located.text ? parseMediaTypeNames(*located.text) : std::map<std::string, std::string>();
}

std::optional<std::string> mediaTypeDisplayName(const std::string& choice, const std::string& printer) {
  if (printer.empty()) return std::nullopt;
  std::map<std::string, std::string> table;
  bool hit = false;
  {
    std::lock_guard guard(mediaTypeLock());
    const auto it = mediaTypeCache().find(printer);
    if (it != mediaTypeCache().end()) {
      // Copied out so that the search below runs without the lock.
      table = it->second.second;
      hit = true;
    }
  }
  if (!hit) {
    const Located located = locate(printer);
    if (located.text) table = parseMediaTypeNames(*located.text);
    // For a listed queue even an empty table is stored, which spares further look-ups of a PPD
    // without media names.
    if (located.queue) {
      std::lock_guard guard(mediaTypeLock());
      mediaTypeCache()[printer] = {*located.queue, table};
    }
  }
  const auto it = table.find(choice);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Takes either name, so all entries of one queue go, whatever printer name they were asked under.
void forgetPrinter(const std::string& printerOrQueue) {
  {
    std::lock_guard guard(cacheLock());
    for (auto it = textCache().begin(); it != textCache().end();) {
      if (it->first == printerOrQueue || it->second.queue == printerOrQueue)
        it = textCache().erase(it);
      else
        ++it;
    }
    eraseFor(colorModeCache(), printerOrQueue);
    eraseFor(bitDepthCache(), printerOrQueue);
  }
  std::lock_guard guard(mediaTypeLock());
  eraseFor(mediaTypeCache(), printerOrQueue);
}

// Also runs from the queue observer, so it must not be called with either lock held.
void forgetAllPrinters() {
  {
    std::lock_guard guard(cacheLock());
    textCache().clear();
    colorModeCache().clear();
    bitDepthCache().clear();
  }
  std::lock_guard guard(mediaTypeLock());
  mediaTypeCache().clear();
}

}  // namespace app::MediaPresetCapture
