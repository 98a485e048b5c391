/*
 * Recognizes the format of a measurement file from its lines, runs the matching shared reader over
 * them, and reduces the result to lightness lists for joining to a chart. read drives it all:
 * format chooses the reader, process fills it, and only then are its results copied out. For the
 * table formats it also goes back to the source lines to recover field names, patch numbers and
 * line numbers. The per-patch lists share one order, so an index means the same sample in each of
 * them.
 */
#include "main/curves/MeasurementReader.hpp"

#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include "platform/core/Numbers.hpp"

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

// Serves both rawValue and formatFromRawValue, so a name written by one is read back by the other.
// Names must stay distinct, and a format without an entry would come out as an empty string.
constexpr std::array<std::pair<Format, std::string_view>, 6> names = {{
    {Format::cgats, "CGATS"},
    {Format::argyllTI3, "Argyll .ti3"},
    {Format::dataTool, "scanned-target tool text"},
    {Format::velinorLab, "Velinor Lab"},
    {Format::spyderPrint, "SpyderPrint"},
    {Format::stepWedgeTool, "QuadToneRIP stepwedge tool"},
}};

// An empty line counts as blank too, since all_of holds when there is nothing to test.
bool isBlank(const std::string& line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The first 60 characters (code points) of the line.
std::string firstCharacters(const std::string& line, std::size_t count) {
  std::size_t taken = 0;
  std::size_t i = 0;
  while (i < line.size() && taken < count) {
    // Takes one byte, then the UTF-8 continuation bytes after it (those of the form 10xxxxxx), so
    // the cut never lands inside a character: a two-byte "é" counts once.
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    ++taken;
  }
  return line.substr(0, i);
}

// A format added to the pattern table needs a case here as well: without one this returns null,
// and read dereferences the result at once.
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
  // The parser is a separate base class, reached by a cast across the object. A reader without it
  // would be left unparsed, with no error.
  if (auto* parser = dynamic_cast<shared::MeasurementParser*>(&data)) parser->processMeasurements();
}

// The fields of a line as the reader of the format splits it: Argyll at runs
// of blanks and tabs, CGATS at every tab.
std::vector<std::string> fieldsOf(const std::string& line, Format format) {
  if (format == Format::argyllTI3) return shared::ArgyllCIELab::addMeasurmentData({line}).front();
  return shared::measurementtext::splitAt(line, '\t');
}

// Also drops quotes and a trailing carriage return, so a quoted "12" at a line's end reads as 12.
// The result is a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '"'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool isTable(Format format) { return format == Format::cgats || format == Format::argyllTI3; }

// The field list: the line after the first BEGIN_DATA_FORMAT line.
std::vector<std::string> fieldList(const std::vector<std::string>& lines, Format format) {
  if (!isTable(format)) return {};
  // Stops one line short of the end, because a marker on the last line has no field list after it.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!trimmed(lines[i]).starts_with("BEGIN_DATA_FORMAT")) continue;
    std::vector<std::string> names;
    // The names are copied into strings, as the trimmed views point into fields that vanish after
    // the loop.
    for (const auto& name : fieldsOf(lines[i + 1], format)) names.emplace_back(trimmed(name));
    return names;
  }
  return {};
}

// The file line (counted from 1) of a located sample, where the reader
// tells which line each row of its data block is.
std::optional<std::size_t> lineOf(const shared::MeasurementData& reader, const shared::LocatedLabSample& sample) {
  if (sample.readIndex < 0 || static_cast<std::size_t>(sample.readIndex) >= reader.dataRowLines.size())
    return std::nullopt;
  return reader.dataRowLines[static_cast<std::size_t>(sample.readIndex)];
}

// All or nothing: a single sample without a known line, a row too short for the column, or a value
// that is not an integer discards the whole list. Skipping just that sample would shift every
// later number onto the wrong reading.
std::optional<std::vector<std::int64_t>> sampleIDs(const std::vector<std::string>& lines, Format format,
                                                   const std::vector<std::string>& fields,
                                                   const shared::MeasurementData& reader,
                                                   const std::vector<shared::LocatedLabSample>& located) {
  const auto idField = std::find(fields.begin(), fields.end(), "SAMPLE_ID");
  if (!isTable(format) || idField == fields.end()) return std::nullopt;
  const auto column = static_cast<std::size_t>(idField - fields.begin());
  std::vector<std::int64_t> ids;
  for (const auto& sample : located) {
    const auto line = lineOf(reader, sample);
    if (!line || *line > lines.size()) return std::nullopt;
    // The row is split by the same rule as the field list, which is what makes the column index
    // found there valid here. Lines count from 1, hence the minus 1.
    const auto values = fieldsOf(lines[*line - 1], format);
    if (column >= values.size()) return std::nullopt;
    const auto id = platform::parseInteger(trimmed(values[column]));
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  return ids;
}

// The fallback when no SAMPLE_ID column can be used: the sample names count as patch numbers if
// every one is an integer. A single name such as "A1" rejects them all.
std::optional<std::vector<std::int64_t>> numberedNames(const std::vector<shared::LocatedLabSample>& located) {
  std::vector<std::int64_t> ids;
  for (const auto& sample : located) {
    const auto id = platform::parseInteger(trimmed(sample.sampleName));
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  return ids;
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

// The first line that is not blank decides alone. If it matches no pattern the file is refused,
// even when a known marker follows further down.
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
  // The values are given by position and must follow the field order of Readings. The unread rows
  // and the reason are taken from the reader, so this has to come after process.
  Readings readings{detected, {}, {}, std::nullopt, {}, {}, {}, reader->unreadRows, reader->unreadableReason};
  // Averages made by the reader are preferred; without them its plain measured list stands in as
  // the per-step list.
  const auto& perStep = reader->averagedMeasurements.empty() ? reader->measuredLab : reader->averagedMeasurements;
  for (const auto& lab : perStep) readings.perStep.push_back(lab.L);
  auto located = reader->allLocatedSamples;
  // Sorts a copy into reading order, leaving the reader's own list alone. Everything per patch
  // below is built from this copy.
  std::stable_sort(located.begin(), located.end(),
                   [](const auto& a, const auto& b) { return a.readIndex < b.readIndex; });
  for (const auto& sample : located) readings.perPatch.push_back(sample.lab.L);
  readings.fields = fieldList(lines, detected);
  if (!located.empty()) {
    readings.patchNumbers = sampleIDs(lines, detected, readings.fields, *reader, located);
    if (!readings.patchNumbers) readings.patchNumbers = numberedNames(located);
  }
  if (isTable(detected)) {
    for (std::size_t i = 0; i < located.size(); ++i) {
      const auto line = lineOf(*reader, located[i]);
      // Stops at the first sample without a line instead of skipping it, so entry i of the lines
      // and names still belongs to reading i. Both lists may therefore be shorter than perPatch,
      // but they stay equally long.
      if (!line) break;
      readings.perPatchLines.push_back(*line);
      readings.perPatchNames.push_back(readings.patchNumbers ? std::to_string((*readings.patchNumbers)[i])
                                                             : located[i].sampleName);
    }
  }
  return readings;
}

}  // namespace MeasurementReader
}  // namespace tool
