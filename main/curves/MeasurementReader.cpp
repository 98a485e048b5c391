#include "main/curves/MeasurementReader.hpp"

#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include <algorithm>
#include <array>
#include <memory>

namespace tool {
namespace MeasurementReader {
namespace {

struct Pattern {
  std::string_view prefix;
  Format format;
};

// Tested in this order against the untrimmed line; case-sensitive.
constexpr std::array<Pattern, 7> patterns = {{
    {"CGATS", Format::cgats},
    {"LGOROWLENGTH", Format::cgats},
    {"CTI3", Format::argyllTI3},
    {"GRAY", Format::dataTool},
    {"Velinor", Format::velinorLab},
    {"Patch", Format::stepWedgeTool},
    {"BEGIN_DATA_FORMAT", Format::spyderPrint},
}};

constexpr std::array<std::pair<Format, std::string_view>, 6> names = {{
    {Format::cgats, "CGATS"},
    {Format::argyllTI3, "Argyll .ti3"},
    {Format::dataTool, "scanned-target tool text"},
    {Format::velinorLab, "Velinor Lab"},
    {Format::spyderPrint, "SpyderPrint"},
    {Format::stepWedgeTool, "QuadToneRIP stepwedge tool"},
}};

bool isBlank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The first 60 characters (code points) of the line.
std::string firstCharacters(const std::string& line, std::size_t count) {
  std::size_t taken = 0;
  std::size_t i = 0;
  while (i < line.size() && taken < count) {
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    ++taken;
  }
  return line.substr(0, i);
}

std::unique_ptr<shared::MeasurementData> makeReader(Format format, const std::vector<std::string>& lines) {
  constexpr auto usage = shared::MeasurementDataUsage::Correction;
  switch (format) {
    case Format::cgats:
      return std::make_unique<shared::CgatsCIELab>(lines, usage);
    case Format::argyllTI3:
      return std::make_unique<shared::ArgyllCIELab>(lines, usage);
    case Format::dataTool:
      return std::make_unique<shared::DataToolCIELabFile>(lines, usage, false);
    case Format::velinorLab:
      return std::make_unique<shared::VLNMeasurementFile>(lines, usage);
    case Format::spyderPrint:
      return std::make_unique<shared::SpyderPrintMeasurementFile>(lines, usage);
    case Format::stepWedgeTool:
      return std::make_unique<shared::QTRStepwedgeToolMeasurementFile>(lines, usage);
  }
  return nullptr;
}

// Every reader is both the data and its parser.
void process(shared::MeasurementData& data) {
  if (auto* parser = dynamic_cast<shared::MeasurementParser*>(&data)) parser->processMeasurements();
}

}  // namespace

std::string_view rawValue(Format format) {
  for (const auto& [known, name] : names) {
    if (known == format) return name;
  }
  return "";
}

std::optional<Format> formatFromRawValue(std::string_view raw) {
  for (const auto& [known, name] : names) {
    if (name == raw) return known;
  }
  return std::nullopt;
}

ReadError ReadError::unrecognized(const std::string& line) {
  auto quoted = firstCharacters(line, 60);
  return ReadError(Kind::unrecognized, quoted,
                   "this file is not a measurement format this reads. Its first line is \"" + quoted + "\". " +
                       "Supported: CGATS, Argyll .ti3, the scanned-target tool's text export, " +
                       "the QuadToneRIP stepwedge tool, SpyderPrint, and Velinor's Lab export.");
}

ReadError ReadError::empty() { return ReadError(Kind::empty, "", "the measurement file is empty"); }

Format format(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    if (isBlank(line)) continue;
    for (const auto& pattern : patterns) {
      if (std::string_view(line).starts_with(pattern.prefix)) return pattern.format;
    }
    throw ReadError::unrecognized(line);
  }
  throw ReadError::empty();
}

Readings read(const std::vector<std::string>& lines) {
  const auto detected = format(lines);
  auto reader = makeReader(detected, lines);
  process(*reader);
  Readings readings{detected, {}, {}};
  const auto& perStep = reader->averagedMeasurements.empty() ? reader->measuredLab : reader->averagedMeasurements;
  for (const auto& lab : perStep) readings.perStep.push_back(lab.L);
  auto located = reader->allLocatedSamples;
  std::stable_sort(located.begin(), located.end(),
                   [](const auto& a, const auto& b) { return a.readIndex < b.readIndex; });
  for (const auto& sample : located) readings.perPatch.push_back(sample.lab.L);
  return readings;
}

}  // namespace MeasurementReader
}  // namespace tool
