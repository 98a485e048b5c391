/*
 * Prepares and carries out the saves of a linearization: it settles type and names, assembles the
 * profile in memory, and writes files through the atomic writer. The text helpers and the profile
 * builder touch no disk; only the two write functions do, and they turn exceptions from the writer
 * into returned descriptions. A caller is expected to compare the model's correction type with the
 * wanted one before saving, since the profile builder records whatever type it is given. Nothing
 * here keeps state between calls.
 */
#include "VelinorApp/MeasurementWindows/LinearizationSaving.hpp"

#include "VelinorApp/CurveFiles/gutenprintInkXML.hpp"
#include "VelinorApp/Store/SorvaneCurveSetWriter.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <system_error>

namespace app {

namespace {

void removeEvery(std::string& text, const std::string& piece) {
  // The search resumes where the piece was cut out, so a piece formed across the cut is not found:
  // ".t.txtxt" leaves ".txt". The piece must not be empty, because erasing nothing would never end
  // the loop.
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

bool hasInk(const std::vector<double>& channel) {
  return std::any_of(channel.begin(), channel.end(), [](double v) { return v > 0; });
}

}  // namespace

LinearizationExportType exportType(int tag) {
  // The range is checked before the cast, so the upper bound has to move together with the last
  // enumerator when a type is added.
  if (tag < 0 || tag > 16) return LinearizationExportType::linearizedQuad;
  return static_cast<LinearizationExportType>(tag);
}

CorrectionCurveType wantedCorrectionType(bool positiveGravureOn) {
  return positiveGravureOn ? CorrectionCurveType::positve : CorrectionCurveType::negative;
}

std::string correctionTypeText(CorrectionCurveType type) {
  return type == CorrectionCurveType::negative ? "negative" : "positive";
}

std::optional<CorrectionTypeMismatch> correctionTypeMismatch(CorrectionCurveType modelType,
                                                             CorrectionCurveType wanted) {
  if (modelType == wanted) return std::nullopt;
  const auto word = [](CorrectionCurveType t) {
    return t == CorrectionCurveType::negative ? std::string("digital-negative") : std::string("positive");
  };
  CorrectionTypeMismatch mismatch;
  // Both texts speak of the rebuild, but this function changes nothing; the caller has to carry it
  // out for them to be true.
  mismatch.logLine = "save stopped: the curve was built as a " + correctionTypeText(modelType) +
                     " correction but the screen says " + correctionTypeText(wanted) +
                     "; rebuilding to match the screen";
  mismatch.informativeText =
      "The curve on screen had been built as a " + word(modelType) +
      " correction, which is not what this window is set to. It has been rebuilt as a " + word(wanted) +
      " correction.\n\nCheck the curve, then press Save again. If this message appears again, choose Help \u25B8 "
      "Report a Problem.";
  return mismatch;
}

std::string measurementDataFileName(const std::string& measurementName) {
  std::string name = measurementName;
  // Both extensions go wherever they stand in the name, so "scan.txt.ti3" becomes "scan-VLN".
  removeEvery(name, ".txt");
  removeEvery(name, ".ti3");
  return name + "-VLN";
}

std::string processBaseName(const std::string& measurementName) {
  return measurementName.empty() ? std::string("Process") : measurementName;
}

std::string linearizedQuadNotes(const std::string& notesText, const std::string& measurementName,
                                const std::string& quadName) {
  return notesText + "\nLinearized from measurement file: " + measurementName + "\n" +
         "and input quad file: " + quadName;
}

// A bare trailing dash reads as a name cut short.
std::string suggestedQuadName(const std::string& quadName) {
  std::string stem = quadName;
  // The extension matches in either case, so "K7.QUAD" gives "K7-linearized". A name that is
  // nothing but ".quad" is kept whole, as the length must exceed five.
  if (stem.size() > 5 && platform::lowercased(stem.substr(stem.size() - 5)) == ".quad") stem.resize(stem.size() - 5);
  return stem.empty() ? std::string("linearized") : stem + "-linearized";
}

std::string notesWithoutHeaderEcho(const std::string& notes, const std::string& headerLine) {
  std::string echo = headerLine;
  // Header and notes lines are both compared with each "# " taken out, so the echo is recognised
  // whether or not a comment prefix was added on loading. With an empty header line, empty notes
  // lines count as echoes and are dropped too.
  removeEvery(echo, "# ");
  std::string kept;
  std::size_t start = 0;
  bool first = true;
  // The comparison includes the end position so that the empty piece after a final newline is also
  // visited: "a\n" yields "a" and "", and the newline survives the rejoining.
  while (start <= notes.size()) {
    const auto end = std::min(notes.find('\n', start), notes.size());
    std::string line = notes.substr(start, end - start);
    std::string bare = line;
    removeEvery(bare, "# ");
    if (line != headerLine && bare != echo) {
      kept += (first ? "" : "\n") + line;
      first = false;
    }
    start = end + 1;
  }
  return kept;
}

shared::SorvaneChromeProfile makeChromeProfile(const ChromeProfileSource& source) {
  shared::SorvaneChromeProfile profile;
  // This one test decides the version, the name treatment, the kind and whether the second half of
  // the function runs at all.
  const bool quadKind = !source.quadToSave.empty();
  profile.version = quadKind ? 2 : 1;
  profile.profileName =
      quadKind ? shared::SorvaneChromeProfile::sanitizedName(source.baseName) : source.baseName;
  profile.createdISO8601 = platform::formatISO8601(source.created);
  if (!source.notesText.empty()) profile.notes = source.notesText;
  profile.kind = quadKind ? shared::SorvaneChromeProfile::Kind::quad : shared::SorvaneChromeProfile::Kind::correction;
  profile.correctionCurve = source.correctionCurve;
  profile.correctionCurveType = correctionTypeText(source.correctionCurveType);
  profile.softProofLab = source.targetCIELab;
  profile.measuredLab = source.smoothedMeasurements;
  // A correction profile is complete here; the fields below are set for the quad kind only.
  if (!quadKind) return profile;

  profile.quadCurves = source.quadToSave;
  profile.inkList = source.inkList;
  profile.format = "SorvaneChromeProfile";
  profile.name = profile.profileName;
  profile.mode = "grayscale";
  shared::SorvaneChromeProfile::SlotCurves gray;
  // Inks and channels are matched by position, and a surplus on either side gets no slot, though
  // both lists were stored in full above.
  const std::size_t paired = std::min(source.inkList.size(), source.quadToSave.size());
  for (std::size_t i = 0; i < paired; ++i) {
    const auto code = shared::SorvaneChromeProfile::inkAbbreviation(source.inkList[i]);
    // An ink without an abbreviation, or a channel with no value above zero, is left out of the
    // gray slots.
    if (code && hasInk(source.quadToSave[i])) gray[*code] = source.quadToSave[i];
  }
  profile.inputs = shared::SorvaneChromeProfile::Inputs{{"Gray", gray}};
  if (source.correctionCurve || source.smoothedMeasurements) {
    shared::SCHLinearization linearization;
    // The number tells only whether an earlier correction was refined, so it is 2 however many
    // rounds came before.
    linearization.iteration = source.refinesEarlierCorrection ? 2 : 1;
    linearization.correction = source.correctionCurve;
    linearization.correctionType = correctionTypeText(source.correctionCurveType);
    linearization.measured = source.smoothedMeasurements;
    linearization.target = source.targetCIELab;
    profile.linearization = linearization;
  }
  profile.generator = "Velinor-Pro";
  return profile;
}

std::string gutenprintChannelFileName(const std::string& marker) {
  const auto code = SorvaneCurveSetWriter::strippedCommentLine(marker);
  if (!code) return "";
  const auto& names = SorvaneCurveSetWriter::channelNames();
  const auto found = names.find(*code);
  return found == names.end() ? std::string() : found->second + ".xml";
}

std::optional<std::string> writeGutenprintChannelFiles(const std::vector<std::vector<double>>& channels,
                                                       const std::vector<std::string>& inks,
                                                       const std::filesystem::path& folder,
                                                       const std::string& paperName) {
  for (std::size_t i = 0; i < inks.size(); ++i) {
    gutenprintInkXML xml;
    xml.channelName = inks[i];
    // An ink beyond the end of the channel list still gets its file, with an empty curve.
    xml.quadArray = i < channels.size() ? channels[i] : std::vector<double>{};
    xml.channelFileName = gutenprintChannelFileName(inks[i]);
    xml.paperName = paperName;
    // Without a name the path would be the folder itself.
    if (xml.channelFileName.empty())
      return "The ink \u201c" + inks[i] + "\u201d has no Gutenprint channel name, so no file could be written for it.";
    try {
      platform::writeFileAtomically(folder / xml.channelFileName, xml.xmlText());
    } catch (const std::exception& error) {
      // Files already written for earlier inks stay in the folder when a later one fails.
      return std::string(error.what());
    }
  }
  return std::nullopt;
}

bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  std::error_code ec;
  auto standardized = [&](const std::filesystem::path& p) {
    // Resolving links and dot segments lets two spellings of one folder compare equal, and this
    // call also accepts a path whose tail does not exist yet. On an error the purely textual form
    // is used.
    auto canonical = std::filesystem::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
  };
  auto a = standardized(file.parent_path());
  auto b = standardized(folder);
  // A trailing separator leaves an empty last component, so "profiles/" would differ from
  // "profiles" without this step. Only the direct parent is compared: a file in a subfolder counts
  // as outside.
  if (!b.empty() && b.filename().empty()) b = b.parent_path();
  return a == b;
}

DocumentSaveResult writeDocumentWithLibraryCopy(std::span<const std::uint8_t> bytes, const std::filesystem::path& url,
                                                const std::optional<std::filesystem::path>& profilesFolder) {
  DocumentSaveResult result;
  // The user's own file comes first; if it fails, the library is not touched and the result
  // carries only that error.
  try {
    platform::writeFileAtomically(url, bytes);
  } catch (const std::exception& error) {
    result.writeError = error.what();
    return result;
  }
  // A document saved straight into the library is already its own copy, so a second write is
  // skipped and the copied flag stays false.
  if (!profilesFolder || isInsideFolder(url, *profilesFolder)) return result;
  // Written whole beside the library's file and renamed over it, so a
  // failure leaves the earlier copy.
  try {
    platform::writeFileAtomically(*profilesFolder / url.filename(), bytes);
    result.copiedToLibrary = true;
  } catch (const std::exception& error) {
    result.libraryCopyError = error.what();
  }
  return result;
}

}  // namespace app
