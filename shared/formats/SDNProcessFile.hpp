#pragma once
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace shared {

// A digital-negative process file (.sdn): one linearization process, its
// measurements, settings and resulting correction. The application writes it;
// the tool reads correctionCurveArray and correctionCurveType from it.
// Members are the field names; eight are required, the rest may be missing or
// null. Nothing is defaulted or converted on the way in or out.
struct SDNProcessFile {
  std::int64_t version = 2;
  std::optional<std::string> createdISO8601;
  std::optional<std::string> processName;
  std::optional<std::string> printer;
  std::optional<std::string> paper;
  std::optional<std::string> notes;
  std::optional<std::string> sourceFileName;
  // "negative" or "positive"; readers compare with "negative" exactly.
  std::string correctionCurveType;
  std::vector<CIELab> originalMeasurements;
  std::optional<std::vector<CIELab>> rawMeasurements;
  std::int64_t avgWindowSize = 0;
  double desampleFactor = 0;
  bool useManualCurve = false;
  bool usePerceptualRendering = false;
  bool useSCTV = false;
  std::optional<bool> useGamma22Relative;
  std::optional<std::vector<double>> manualCurve;
  // Output values in percent (0...100), one per input step.
  std::optional<std::vector<double>> correctionCurveArray;
  std::optional<std::vector<CIELab>> smoothedMeasurements;
  std::optional<std::vector<CIELab>> targetCIELab;
  std::optional<std::int64_t> iteration;
  std::optional<std::vector<double>> baseCorrectionCurve;
  std::optional<std::string> baseProcessName;

  // iteration, or 1 when it is absent.
  std::int64_t iterationOrFirst() const { return iteration.value_or(1); }

  // Throws platform::DecodingError when the bytes are not JSON, not an object,
  // lack a required member or hold a member of the wrong type.
  static SDNProcessFile decode(std::span<const std::uint8_t> bytes);
  static SDNProcessFile fromJSON(const nlohmann::json& json, const std::string& path = "");

  // Throws EncodingError when a number is not finite (or a text not UTF-8).
  nlohmann::json toJSON(const std::string& path = "") const;
  // The file's bytes: pretty printed, members sorted at every level.
  std::vector<std::uint8_t> encode() const;

  friend bool operator==(const SDNProcessFile&, const SDNProcessFile&) = default;
};

}  // namespace shared
