/*
 * Builds what a RIP installation would write and compares it with what is already on disk. For a
 * .quad the comparison goes ink by ink over stored values; for a chrome profile it goes by whole
 * decoded profiles. Both comparisons answer false as soon as something cannot be read or matched,
 * so a doubtful file is never reported as holding the curves.
 */
#include "VelinorApp/SheetOutput/RIPCurveFiles.hpp"

#include <algorithm>
#include <map>

#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

namespace app::RIPCurveFiles {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The cheapest test comes first: an identical ink list fits at once. Otherwise the header must
// hold each prepared ink, and then the printer's inks decide, or the known layouts when the
// printer's inks are not given. With prepared K, C and a header K, C, M, the first test fails, the
// second passes and the third decides.
bool headerFits(const std::vector<std::string>& header, const std::vector<std::string>& prepared,
                const std::optional<std::vector<std::string>>& printerInks) {
  if (header == prepared) return true;
  if (!std::all_of(prepared.begin(), prepared.end(), [&](const std::string& ink) { return contains(header, ink); }))
    return false;
  if (printerInks) return QuadDataFile::matchesPrinterInks(*printerInks, header);
  const auto& known = QuadDataFile::knownInkLists();
  return std::find(known.begin(), known.end(), header) != known.end();
}

// Compares values as the file would store them, so a difference that storing removes does not
// count. A channel shorter than 256 values never matches, not even an equal one; values after the
// first 256 are ignored.
bool sameStoredValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() < 256 || b.size() < 256) return false;
  for (std::size_t i = 0; i < 256; ++i)
    if (QuadDataFile::storedValue(a[i]) != QuadDataFile::storedValue(b[i])) return false;
  return true;
}

}  // namespace

// The header line, the curve markers and the curves come from the same ink list in the same order,
// which is what pairs a curve with its ink when the file is read back.
QuadDataFile quadDocument(const FittedChannels& prepared) {
  QuadDataFile document;
  document.printerInfo = QuadDataFile::headerLine(prepared.inkList);
  document.quadNotes = "VLN SorvaneChrome preset";
  document.inkList = QuadDataFile::curveMarkerLine(prepared.inkList);
  document.outputQuadCurveArray = prepared.curves;
  return document;
}

bool quadFileHolds(const std::filesystem::path& file, const FittedChannels& prepared,
                   const std::optional<std::vector<std::string>>& printerInks) {
  const auto existing = QuadDataFile::read(file);
  if (!existing) return false;
  // Only the first line that is not blank can be the header. If it gives no ink list, the file
  // does not hold the curves, whatever its later lines say.
  std::optional<std::vector<std::string>> header;
  for (const auto& line : existing->rawQuadData)
    if (!platform::trimWhitespaceAndNewlines(line).empty()) {
      header = QuadDataFile::inkListFromHeaderLine(line);
      break;
    }
  if (!header || !headerFits(*header, prepared.inkList, printerInks)) return false;
  const auto& channels = existing->outputQuadCurveArray;
  // Markers and channels are paired by index below, so their counts have to agree first.
  if (!channels || channels->size() != existing->inkList.size()) return false;
  // The pointers lead into the file read above, which has to outlive this map. When two markers
  // name the same ink, the later channel replaces the earlier one.
  std::map<std::string, const std::vector<double>*> byInk;
  for (std::size_t i = 0; i < channels->size(); ++i)
    if (const auto code = QuadDataFile::inkCodeFromCurveMarker(existing->inkList[i])) byInk[*code] = &(*channels)[i];
  // Looking up by ink lets the file keep its channels in another order. A prepared ink without a
  // curve of its own fails here instead of reading past the end.
  for (std::size_t i = 0; i < prepared.inkList.size(); ++i) {
    const auto found = byInk.find(prepared.inkList[i]);
    if (found == byInk.end() || i >= prepared.curves.size() || !sameStoredValues(*found->second, prepared.curves[i]))
      return false;
  }
  // Inks that were not prepared may be present, but only with empty channels; otherwise the file
  // would print ink the prepared curves do not ask for.
  for (const auto& [ink, channel] : byInk)
    if (!contains(prepared.inkList, ink) && QuadDataFile::channelHasInk(*channel)) return false;
  return true;
}

shared::SorvaneChromeProfile chromeProfileFromQuadCurves(const std::string& name, const QuadCurves& curves,
                                                         const std::optional<std::vector<std::string>>& inkList,
                                                         const std::vector<shared::CIELab>& target,
                                                         const std::optional<std::vector<shared::CIELab>>& measured,
                                                         std::chrono::system_clock::time_point now) {
  using shared::SorvaneChromeProfile;
  SorvaneChromeProfile profile;
  profile.version = 2;
  profile.profileName = SorvaneChromeProfile::sanitizedName(name);
  profile.name = profile.profileName;
  profile.createdISO8601 = platform::formatISO8601(now);
  profile.kind = SorvaneChromeProfile::Kind::quad;
  profile.quadCurves = curves;
  profile.inkList = inkList.value_or(std::vector<std::string>{});
  profile.softProofLab = target;
  profile.measuredLab = measured;
  profile.format = "SorvaneChromeProfile";
  profile.mode = "grayscale";
  SorvaneChromeProfile::SlotCurves gray;
  // Without an ink list this is empty, so the loop below does nothing and the Gray input has no
  // curves, though quadCurves still holds them all.
  const std::vector<std::string> inks = inkList.value_or(std::vector<std::string>{});
  // The shorter list sets the limit: four inks with three curves give three rounds, and the fourth
  // ink is left out.
  for (std::size_t i = 0; i < std::min(inks.size(), curves.size()); ++i) {
    const auto abbreviation = SorvaneChromeProfile::inkAbbreviation(inks[i]);
    // One value above zero is enough for a channel to count as inked; an all-zero or empty curve
    // stays out of the Gray input.
    const bool inked = std::any_of(curves[i].begin(), curves[i].end(), [](double v) { return v > 0; });
    if (abbreviation && inked) gray[*abbreviation] = curves[i];
  }
  profile.inputs = SorvaneChromeProfile::Inputs{{"Gray", gray}};
  if (measured) {
    shared::SCHLinearization linearization;
    linearization.measured = measured;
    linearization.target = target;
    profile.linearization = linearization;
  }
  profile.generator = "Velinor-Pro";
  return profile;
}

bool installedProfileHolds(const std::filesystem::path& file, const shared::SorvaneChromeProfile& profile,
                           const std::string& name, const SorvaneRIPQueue& queue) {
  using shared::SorvaneChromeProfile;
  if (file.extension() != ".sch") return false;
  SorvaneChromeProfile candidate = profile;
  // The name and a missing device are filled in as for an installation, since both take part in
  // the comparison. A device the profile already carries is kept.
  candidate.profileName = SorvaneChromeProfile::sanitizedName(name);
  candidate.name = candidate.profileName;
  if (!candidate.device) candidate.device = shared::SCHDevice{queue.driver, queue.channels, queue.inkCodes};
  const auto bytes = shared::SorvaneChromeProfileLibrary::encode(candidate);
  if (!bytes) return false;
  try {
    // Both read back, so only what a file can hold is compared.
    const SorvaneChromeProfile expected = SorvaneChromeProfile::decode(*bytes);
    SorvaneChromeProfile installed = SorvaneChromeProfile::decode(platform::readFile(file));
    // The creation time is copied over because it would differ between two otherwise equal
    // profiles; each remaining field that == looks at must agree.
    installed.createdISO8601 = expected.createdISO8601;
    return installed == expected;
  } catch (const std::exception&) {
    // A file that cannot be read or decoded counts as not holding the profile.
    return false;
  }
}

}  // namespace app::RIPCurveFiles
