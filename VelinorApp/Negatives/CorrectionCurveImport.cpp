/*
 * Turns a curve file into a negative-side curve by one of two routes chosen by extension. A
 * process file is decoded and brings its measurements along; cube text is parsed, then oriented by
 * the domain found for it. Parsing comes before the domain search, so the user is not asked about
 * a file that holds no usable curve.
 */
#include "VelinorApp/Negatives/CorrectionCurveImport.hpp"

#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/SDNProcessFile.hpp"


namespace app {

namespace {

// Turns a platform read error into nullopt, so the importer handles it like any other unreadable
// curve.
std::optional<std::string> readFile(const std::filesystem::path& file) {
  try {
    return platform::readFileText(file, lowercasedExtension(file) == "sdn" ? platform::fileKinds::processFile
                                                                          : platform::fileKinds::curve);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}


}  // namespace

std::string curveDomainQuestionMessage() { return "Which way was this curve built?"; }

std::string curveDomainQuestionInformative(const std::filesystem::path& file) {
  return "\u201C" + file.filename().string() +
         "\u201D does not say which image it was made for, and applying it the wrong way round reverses the "
         "correction.\n\nChoose Negative if it came from the calibration screen. Choose Positive if it is a curve "
         "you have been applying to your image in Photoshop before inverting it.";
}

std::optional<CorrectionCurveImport> importCorrectionCurve(const std::filesystem::path& file,
                                                           const CurveDomainQuestion& askDomain,
                                                           std::string* refusal) {
  const auto bytes = readFile(file);
  if (!bytes) return std::nullopt;
  CorrectionCurveImport result;
  result.curveName = file.stem().string();

  if (lowercasedExtension(file) == "sdn") {
    shared::SDNProcessFile process;
    try {
      process = shared::SDNProcessFile::decode(
          {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    } catch (const platform::Error&) {
      return std::nullopt;
    }
    if (!process.correctionCurveArray || process.correctionCurveArray->empty()) return std::nullopt;
    // Used as stored: the curve type names the process, not the curve's side
    // (both processes of one wedge store the same array).
    result.curve = *process.correctionCurveArray;
    // Always set for a process file, even to an empty list, so DigitalNegativeModel::takeImport
    // replaces the earlier ramp. The cube route leaves both fields unset, and the model then keeps
    // the ramps it has.
    result.originalMeasurements = process.smoothedMeasurements.value_or(std::vector<shared::CIELab>{});
    result.correctedMeasurements = process.targetCIELab.value_or(std::vector<shared::CIELab>{});
    return result;
  }

  if (!platform::isValidUTF8(*bytes)) return std::nullopt;
  const auto curve = DigitalNegativeRenderer::readCubeLUT(*bytes);
  if (!curve || curve->empty()) {
    // `refusal` is written only when a shortfall is reported; otherwise the caller's string keeps
    // its old content.
    if (const auto shortfall = DigitalNegativeRenderer::cubeLUTShortfall(*bytes); shortfall && refusal)
      *refusal = *shortfall;
    return std::nullopt;
  }
  // A marker in the text wins over a remembered answer, and a domain found here is not written to
  // the memory.
  std::optional<CorrectionDomain> domain = CorrectionDomainMarker::scan(*bytes);
  if (!domain) domain = CorrectionDomainMemory::domain(file);
  if (!domain) {
    // Without a callback the curve counts as negative, and that choice is remembered like an
    // answer.
    domain = askDomain ? askDomain(file) : CorrectionDomain::negative;
    // Leaves before remember(), so an unanswered question can come up again at the next import.
    if (!domain) return std::nullopt;
    CorrectionDomainMemory::remember(*domain, file);
  }
  result.curve = CorrectionCurveOrientation::forNegative(*curve, *domain);
  return result;
}

}  // namespace app
