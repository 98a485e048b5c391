/*
 * Produces a process file in two steps: make copies a linearization snapshot into a record, and
 * jsonData encodes that record. They are separate so that filling the record needs no error path,
 * while an encoding failure comes back as an empty result.
 */
#include "VelinorApp/Store/SDNProcessFileBuilder.hpp"

#include "platform/core/Dates.hpp"
#include "platform/core/SystemLog.hpp"

namespace app {

shared::SDNProcessFile SDNProcessFileBuilder::make(const SingleChannelLinearizationSnapshot& model,
                                                   const std::string& name, const platform::Clock& clock) {
  shared::SDNProcessFile file;
  file.version = 2;
  // The time comes from the clock passed in, so a fixed clock gives a repeatable record.
  file.createdISO8601 = platform::formatISO8601(clock.now());
  file.processName = name;
  file.sourceFileName = name;
  // Any type other than negative is written as "positive".
  file.correctionCurveType = model.correctionCurveType == CorrectionCurveType::negative ? "negative" : "positive";
  // Missing original measurements become an empty list, so the member is set either way.
  file.originalMeasurements = model.originalMeasurements.value_or(std::vector<shared::CIELab>{});
  file.rawMeasurements = model.rawMeasurements;
  file.avgWindowSize = model.avgWindowSize;
  file.desampleFactor = model.desampleFactor;
  file.useManualCurve = model.useManualCurve;
  file.usePerceptualRendering = model.usePerceptualRendering;
  file.useSCTV = model.useSCTV;
  file.useGamma22Relative = model.useGamma22Relative;
  file.manualCurve = model.manualCurve;
  // Without a correction curve the record's array keeps its default state.
  if (model.correctionCurve) file.correctionCurveArray = model.correctionCurve->correctionCurveArray;
  file.smoothedMeasurements = model.smoothedMeasurements;
  file.targetCIELab = model.targetCIELab;
  file.iteration = model.iteration;
  file.baseCorrectionCurve = model.baseCorrectionCurve;
  file.baseProcessName = model.baseCorrectionName;
  return file;
}

std::optional<std::vector<std::uint8_t>> SDNProcessFileBuilder::jsonData(const shared::SDNProcessFile& file,
                                                                         std::string* error) {
  // Exceptions from the encoder end here, so callers test the result instead of catching.
  try {
    return file.encode();
  } catch (const std::exception& failure) {
    const std::string reason = failure.what();
    platform::SystemLog("com.Ferrowind.VelinorMaster", "export")
        .error("Process file \"" + file.processName.value_or("") + "\" could not be encoded: " + reason);
    // Written on failure alone; after a success the caller's string still holds what it held
    // before.
    if (error) *error = reason;
    return std::nullopt;
  }
}

}  // namespace app
