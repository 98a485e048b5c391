/*
 * Turns the bytes of a process file into an SDNProcessFile and back. Reading goes from decode
 * through json::parse to fromJSON, where an ObjectReader checks the members; writing goes from
 * encode through toJSON to SortedJSONWriter, which lays out the text. Members that fromJSON does
 * not ask for are ignored, so they are gone when the file is written again.
 */
#include "shared/formats/SDNProcessFile.hpp"

#include "shared/formats/JSONCoding.hpp"
#include "shared/formats/SortedJSONWriter.hpp"

namespace shared {

using Labs = std::vector<CIELab>;
using Reals = std::vector<double>;

// The path stays empty, so errors name members from the top, as in "manualCurve[3]".
SDNProcessFile SDNProcessFile::decode(std::span<const std::uint8_t> bytes) {
  return fromJSON(json::parse(bytes.data(), bytes.size()));
}

// The reads match the struct's fields by position, not by name: swapping two of one type, such as
// printer and paper, would still compile. A new field needs its read at the same place here and a
// set() in toJSON.
SDNProcessFile SDNProcessFile::fromJSON(const nlohmann::json& document, const std::string& path) {
  const json::ObjectReader in(document, path);
  // Aggregate initialisation evaluates in field order, so the first failure in
  // field order ends the decode.
  return SDNProcessFile{
      in.required<std::int64_t>("version"),
      in.optional<std::string>("createdISO8601"),
      in.optional<std::string>("processName"),
      in.optional<std::string>("printer"),
      in.optional<std::string>("paper"),
      in.optional<std::string>("notes"),
      in.optional<std::string>("sourceFileName"),
      in.required<std::string>("correctionCurveType"),
      in.required<Labs>("originalMeasurements"),
      in.optional<Labs>("rawMeasurements"),
      in.required<std::int64_t>("avgWindowSize"),
      in.required<double>("desampleFactor"),
      in.required<bool>("useManualCurve"),
      in.required<bool>("usePerceptualRendering"),
      in.required<bool>("useSCTV"),
      in.optional<bool>("useGamma22Relative"),
      in.optional<Reals>("manualCurve"),
      in.optional<Reals>("correctionCurveArray"),
      in.optional<Labs>("smoothedMeasurements"),
      in.optional<Labs>("targetCIELab"),
      in.optional<std::int64_t>("iteration"),
      in.optional<Reals>("baseCorrectionCurve"),
      in.optional<std::string>("baseProcessName"),
  };
}

// The order of these calls does not show in the file, since the JSON object sorts its keys. It
// matters for errors: of two numbers that are not finite, the one set first is reported.
nlohmann::json SDNProcessFile::toJSON(const std::string& path) const {
  json::ObjectWriter out(path);
  out.set("version", version);
  out.set("createdISO8601", createdISO8601);
  out.set("processName", processName);
  out.set("printer", printer);
  out.set("paper", paper);
  out.set("notes", notes);
  out.set("sourceFileName", sourceFileName);
  out.set("correctionCurveType", correctionCurveType);
  out.set("originalMeasurements", originalMeasurements);
  out.set("rawMeasurements", rawMeasurements);
  out.set("avgWindowSize", avgWindowSize);
  out.set("desampleFactor", desampleFactor);
  out.set("useManualCurve", useManualCurve);
  out.set("usePerceptualRendering", usePerceptualRendering);
  out.set("useSCTV", useSCTV);
  out.set("useGamma22Relative", useGamma22Relative);
  out.set("manualCurve", manualCurve);
  out.set("correctionCurveArray", correctionCurveArray);
  out.set("smoothedMeasurements", smoothedMeasurements);
  out.set("targetCIELab", targetCIELab);
  out.set("iteration", iteration);
  out.set("baseCorrectionCurve", baseCorrectionCurve);
  out.set("baseProcessName", baseProcessName);
  return out.take();
}

std::vector<std::uint8_t> SDNProcessFile::encode() const { return SortedJSONWriter::writeBytes(toJSON()); }

}  // namespace shared
