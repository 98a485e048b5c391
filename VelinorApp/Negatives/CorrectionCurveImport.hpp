#pragma once
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "shared/measurement/CIELab.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What importing a .cube or .sdn file gives the digital-negative window.
struct CorrectionCurveImport {
  // Negative-domain curve in percent, at least one value.
  std::vector<double> curve;
  // The file name without extension.
  std::string curveName;
  // From a process file only: its smoothedMeasurements and targetCIELab,
  // each empty when the file lacks it.
  std::optional<std::vector<shared::CIELab>> originalMeasurements;
  std::optional<std::vector<shared::CIELab>> correctedMeasurements;
};

inline constexpr const char* cantReadCurveMessage = "Can't read curve";
inline constexpr const char* cantReadCurveInformative = "Could not read a correction curve from that file.";

// Asked for a .cube file that states no domain and that the memory does not
// know; the answer is remembered for the file. None when nobody answered (the
// application is quitting): then the file is not read and nothing remembered.
using CurveDomainQuestion = std::function<std::optional<CorrectionDomain>(const std::filesystem::path&)>;

// Reads a correction curve. A .sdn (extension in any case) is a process file
// whose curve is used as stored, whatever its correctionCurveType. Any other file
// is .cube text (UTF-8), its domain from the marker line, then the memory,
// then the question. None when no curve can be read; then nothing at all is
// taken from the file, its measurements included, and nothing is asked or
// remembered. With `refusal` given, a .cube table refused for holding too few
// values sets it to why, said after the file's name.
std::optional<CorrectionCurveImport> importCorrectionCurve(const std::filesystem::path& file,
                                                           const CurveDomainQuestion& askDomain,
                                                           std::string* refusal = nullptr);

// The question's texts.
std::string curveDomainQuestionMessage();
std::string curveDomainQuestionInformative(const std::filesystem::path& file);
inline constexpr const char* appliedToNegativeButton = "Applied to the Negative";
inline constexpr const char* appliedToPositiveButton = "Applied to the Positive";

}  // namespace app
