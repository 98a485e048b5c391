/*
 * Remembers the paper last recorded, overall and for each printer, in the user defaults and puts
 * it back into a print information later. Recording builds an entry whose dictionary form is
 * stored under two keys; reading goes back through the same form and refuses incomplete data.
 * Applying tries the stored page format first and, if that does not give the remembered paper,
 * builds a format from the stored size, names and orientation. Sizes are kept upright, shorter
 * side first, with landscape as a separate flag.
 */
#include "VelinorApp/Sheets/PaperMemory.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/print/PPDPageSizes.hpp"
#include "platform/print/PageFormat.hpp"
#include "platform/print/Printers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

const char* const lastUsedKey = "SorvanePaperMemory.lastUsed";
const char* const byPrinterKey = "SorvanePaperMemory.byPrinter";

// Has no general body, so only the types specialised below can be read. A missing key or a value
// of another JSON type gives none instead of an exception.
template <class T>
std::optional<T> member(const nlohmann::json& dictionary, const char* key);

template <>
std::optional<std::string> member(const nlohmann::json& d, const char* key) {
  const auto it = d.find(key);
  if (it == d.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
template <>
std::optional<double> member(const nlohmann::json& d, const char* key) {
  const auto it = d.find(key);
  // Takes whole numbers too, so 612 reads the same as 612.0.
  if (it == d.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
template <>
std::optional<bool> member(const nlohmann::json& d, const char* key) {
  const auto it = d.find(key);
  if (it == d.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}
template <>
std::optional<std::vector<std::uint8_t>> member(const nlohmann::json& d, const char* key) {
  const auto it = d.find(key);
  if (it == d.end() || !it->is_binary()) return std::nullopt;
  return std::vector<std::uint8_t>(it->get_binary().begin(), it->get_binary().end());
}

std::optional<platform::Printer> printerNamed(const std::string& name) {
  if (name.empty()) return std::nullopt;
  try {
    return platform::printerNamed(name);
  } catch (const std::exception&) {
    // A failing print system is treated like an unknown printer, so paper can still be applied
    // without validation.
    return std::nullopt;
  }
}

}  // namespace

std::optional<PaperMemory::Entry> PaperMemory::Entry::fromDictionary(const std::optional<nlohmann::json>& dictionary) {
  if (!dictionary || !dictionary->is_object()) return std::nullopt;
  const auto printer = member<std::string>(*dictionary, "printer");
  const auto width = member<double>(*dictionary, "width");
  const auto height = member<double>(*dictionary, "height");
  // Printer and size are required; all other members may be missing, and an absent orientation
  // means portrait.
  if (!printer || !width || !height) return std::nullopt;
  Entry e;
  e.printerName = *printer;
  e.portraitWidth = *width;
  e.portraitHeight = *height;
  e.isLandscape = member<bool>(*dictionary, "landscape").value_or(false);
  e.paperName = member<std::string>(*dictionary, "paperName");
  e.paperDisplayName = member<std::string>(*dictionary, "paperDisplayName");
  e.pageFormat = member<std::vector<std::uint8_t>>(*dictionary, "pageFormat");
  return e;
}

nlohmann::json PaperMemory::Entry::dictionary() const {
  nlohmann::json d = {{"printer", printerName}, {"width", portraitWidth}, {"height", portraitHeight},
                      {"landscape", isLandscape}};
  // Absent members are left out rather than written as null, and fromDictionary reads them back as
  // none.
  if (paperName) d["paperName"] = *paperName;
  if (paperDisplayName) d["paperDisplayName"] = *paperDisplayName;
  if (pageFormat) d["pageFormat"] = nlohmann::json::binary(*pageFormat);
  return d;
}

// Names decide where both are known; otherwise the size does, whatever the orientation of info.
bool PaperMemory::Entry::matches(const platform::PrintInfo& info) const {
  if (paperName && info.paperName) {
    if (*paperName == *info.paperName) return true;
    // The server and the PPD name one paper differently ("iso_a4_210x297mm",
    // "A4"); names known to neither leave it to the size.
    const auto remembered = platform::standardPaperName(*paperName);
    const auto current = platform::standardPaperName(*info.paperName);
    if (remembered && current) return *remembered == *current;
  }
  const double shorter = std::min(info.paperSize.width, info.paperSize.height);
  const double longer = std::max(info.paperSize.width, info.paperSize.height);
  // One point of play on each side: 595 by 842 matches 595.28 by 841.89.
  return std::fabs(shorter - portraitWidth) <= 1 && std::fabs(longer - portraitHeight) <= 1;
}

std::string PaperMemory::Entry::label() const {
  if (paperDisplayName) return *paperDisplayName;
  // There are 72 points to an inch, so 612 by 792 reads "8.5 × 11 in".
  return platform::formatC("%.4g \u00d7 %.4g in", portraitWidth / 72, portraitHeight / 72);
}

void PaperMemory::record(const platform::PrintInfo& info, platform::UserDefaults& defaults) {
  // Without a printer name there is no key to store the entry under, and the last used paper stays
  // as well.
  if (info.printerName.empty()) return;
  Entry e;
  e.printerName = info.printerName;
  e.portraitWidth = std::min(info.paperSize.width, info.paperSize.height);
  e.portraitHeight = std::max(info.paperSize.width, info.paperSize.height);
  e.isLandscape = info.orientation == platform::PrintOrientation::landscape;
  e.paperName = info.paperName;
  e.paperDisplayName = info.localizedPaperName;
  e.pageFormat = platform::PageFormat::of(info).encode();
  const nlohmann::json d = e.dictionary();
  defaults.set(lastUsedKey, d);
  // The whole dictionary is read, changed and written back, so the entries of other printers
  // survive.
  nlohmann::json byPrinter = defaults.dictionaryValue(byPrinterKey).value_or(nlohmann::json::object());
  byPrinter[info.printerName] = d;
  defaults.set(byPrinterKey, byPrinter);
}

std::optional<PaperMemory::Entry> PaperMemory::lastUsed(const platform::UserDefaults& defaults) {
  return Entry::fromDictionary(defaults.dictionaryValue(lastUsedKey));
}

std::optional<PaperMemory::Entry> PaperMemory::entry(const std::string& printer,
                                                    const platform::UserDefaults& defaults) {
  const auto byPrinter = defaults.dictionaryValue(byPrinterKey);
  if (!byPrinter) return std::nullopt;
  const auto it = byPrinter->find(printer);
  if (it == byPrinter->end()) return std::nullopt;
  return Entry::fromDictionary(*it);
}

// True means only that the data could be decoded and was copied in, not that the paper is the
// remembered one; apply checks that itself.
bool PaperMemory::restorePageFormat(const std::vector<std::uint8_t>& data, platform::PrintInfo& info) {
  const auto format = platform::PageFormat::decode(data);
  if (!format) return false;
  const auto printer = printerNamed(info.printerName);
  // Without a known printer, or if validation gives nothing, the decoded format is used as it is.
  const auto valid = printer ? format->validated(*printer) : std::nullopt;
  (valid ? *valid : *format).copyInto(info);
  return true;
}

void PaperMemory::apply(const Entry& entry, platform::PrintInfo& info, bool includingPrinter) {
  // The printer comes first because the validation below looks it up by info.printerName. One that
  // is no longer found leaves the current printer in place.
  if (includingPrinter && !entry.printerName.empty() && printerNamed(entry.printerName))
    info.printerName = entry.printerName;
  if (entry.pageFormat && restorePageFormat(*entry.pageFormat, info) && entry.matches(info)) return;

  platform::PageFormat format = platform::PageFormat::of(info);
  // The size is turned upright first, since the entry holds upright sizes; landscape comes back at
  // the end.
  if (format.orientation == platform::PrintOrientation::landscape)
    format.paperSize = {format.paperSize.height, format.paperSize.width};
  format.orientation = platform::PrintOrientation::portrait;
  if (entry.paperName) {
    format.paperName = entry.paperName;
    format.localizedPaperName = entry.paperDisplayName;
  }
  // A size within one point is kept, so the exact measures of the current paper are not replaced
  // by almost equal ones.
  if (std::fabs(format.paperSize.width - entry.portraitWidth) > 1 ||
      std::fabs(format.paperSize.height - entry.portraitHeight) > 1) {
    format.paperSize = {entry.portraitWidth, entry.portraitHeight};
    // The old paper's name no longer describes the size.
    if (!entry.paperName) {
      format.paperName.reset();
      format.localizedPaperName.reset();
    }
  }
  if (entry.isLandscape) {
    format.orientation = platform::PrintOrientation::landscape;
    // Swaps the sides: 612 by 792 becomes 792 by 612.
    format.paperSize = {format.paperSize.height, format.paperSize.width};
  }
  // The former margins belong to the former size. The whole sheet stands in for them and stays if
  // validation gives nothing.
  format.imageableArea = {0, 0, format.paperSize.width, format.paperSize.height};
  const auto printer = printerNamed(info.printerName);
  const auto valid = printer ? format.validated(*printer) : std::nullopt;
  (valid ? *valid : format).copyInto(info);
}

}  // namespace app
