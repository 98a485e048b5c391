#pragma once
// The linearization window's saves without their panels: the export types by
// tag, the names and notes it suggests, the correction-type check, the chrome
// profile it assembles, the Gutenprint channel files and the writing of
// .sch and .sdn documents with their copy in the profiles folder.

#include "VelinorApp/CurveMath/CorrectionCurveType.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/measurement/CIELab.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

// The export-type pop-up's items by tag.
enum class LinearizationExportType : int {
  linearizedQuad = 0,
  installedQuad = 1,
  correctionACV = 2,
  correctionCube = 3,
  measuredSoftProofACV = 4,
  measuredSoftProofCube = 5,
  targetSoftProofACV = 6,
  targetSoftProofCube = 7,
  measurementDataFile = 8,
  gutenprintCurves = 9,
  inkComponent = 10,
  grayRampICC = 11,
  processFile = 12,
  chromeProfile = 13,
  measuredSoftProofICC = 14,
  finalSoftProofICC = 15,
  processProfileICC = 16,
};
// Tags outside 0 ... 16 save as tag 0.
LinearizationExportType exportType(int tag);
inline constexpr const char* chromeProfileExportTitle = "SorvaneChrome Profile (.sch)";

// The correction type the positive-gravure box asks for.
CorrectionCurveType wantedCorrectionType(bool positiveGravureOn);
// "negative" or "positive".
std::string correctionTypeText(CorrectionCurveType type);

// A model built for the other side: the log line and the alert's text.
struct CorrectionTypeMismatch {
  std::string logLine;
  std::string informativeText;
};
inline constexpr const char* correctionTypeMismatchTitle = "Nothing was saved yet";
std::optional<CorrectionTypeMismatch> correctionTypeMismatch(CorrectionCurveType modelType,
                                                             CorrectionCurveType wanted);

// The measurement name with every ".txt", then every ".ti3" removed, + "-VLN".
std::string measurementDataFileName(const std::string& measurementName);
// The shown measurement name, or "Process" when it is empty.
std::string processBaseName(const std::string& measurementName);
// The notes of a saved linearized .quad, rebuilt from the notes text.
std::string linearizedQuadNotes(const std::string& notesText, const std::string& measurementName,
                                const std::string& quadName);
// The .quad name, without its extension, followed by "-linearized".
std::string suggestedQuadName(const std::string& quadName);
// A loaded .quad's notes without the echo of its header line, which the
// file writes before the notes anyway (else it repeats as "# #QuadToneRIP …").
std::string notesWithoutHeaderEcho(const std::string& notes, const std::string& headerLine);

// What the chrome profile is made from.
struct ChromeProfileSource {
  std::string baseName;
  std::string notesText;
  std::chrono::system_clock::time_point created;
  CorrectionCurveType correctionCurveType = CorrectionCurveType::negative;
  std::optional<std::vector<double>> correctionCurve;
  bool refinesEarlierCorrection = false;
  std::vector<shared::CIELab> targetCIELab;
  std::optional<std::vector<shared::CIELab>> smoothedMeasurements;
  // Empty: a correction-kind profile.
  std::vector<std::vector<double>> quadToSave;
  std::vector<std::string> inkList;
};
// The quad kind when there are linearized channels, else the correction kind.
shared::SorvaneChromeProfile makeChromeProfile(const ChromeProfileSource& source);

// "# K Curve" → "Black.xml" by the curve-set writer's table; empty for a
// marker of another form or an ink the table does not know.
std::string gutenprintChannelFileName(const std::string& marker);
// Writes one ink-curve file per listed ink, in order, stopping at the first
// failure, whose description it returns. An ink without a file name fails
// without touching the folder.
std::optional<std::string> writeGutenprintChannelFiles(const std::vector<std::vector<double>>& channels,
                                                       const std::vector<std::string>& inks,
                                                       const std::filesystem::path& folder,
                                                       const std::string& paperName);

// Writes a saved document and, when it was saved outside the profiles folder,
// replaces the library's file of the same name atomically. Errors are
// descriptions; a library copy that fails leaves the saved file.
struct DocumentSaveResult {
  std::optional<std::string> writeError;
  std::optional<std::string> libraryCopyError;
  bool copiedToLibrary = false;
};
DocumentSaveResult writeDocumentWithLibraryCopy(std::span<const std::uint8_t> bytes, const std::filesystem::path& url,
                                                const std::optional<std::filesystem::path>& profilesFolder);
// Whether the file's folder is the profiles folder (standardized paths).
bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace app
