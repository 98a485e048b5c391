#include "main/commands/MeasuredChartReading.hpp"

#include "main/StandardOutputSilencer.hpp"
#include "main/curves/MeasurementReader.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace tool {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// A brightened paper reads a little above 100; nothing reads below black.
constexpr double lowestLightness = 0;
constexpr double highestLightness = 105;

// "line 30 (patch 12): L* 150 is outside 0 to 105", for the first few.
std::optional<std::string> impossibleLightness(const MeasurementReader::Readings& readings) {
  std::vector<std::string> said;
  std::size_t outside = 0;
  for (std::size_t i = 0; i < readings.perPatch.size(); ++i) {
    const double L = readings.perPatch[i];
    if (L >= lowestLightness && L <= highestLightness) continue;
    if (++outside > 5) continue;
    std::string where;
    if (i < readings.perPatchLines.size()) {
      where = "line " + std::to_string(readings.perPatchLines[i]);
      if (!readings.perPatchNames[i].empty()) where += " (patch " + readings.perPatchNames[i] + ")";
    } else {
      where = "reading " + std::to_string(i + 1);
    }
    said.push_back(where + ": L* " + platform::formatC("%g", L) +
                   " is outside 0 to 105, so it is no reading of a print");
  }
  if (outside == 0) return std::nullopt;
  if (outside > said.size()) said.push_back("and " + std::to_string(outside - said.size()) + " more");
  return joined(said, "; ");
}

}  // namespace

MeasuredChart readMeasuredChart(const std::filesystem::path& file, const StepWedgeChart& chart) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(file, platform::fileKinds::measurement);
  } catch (const std::exception& error) {
    throw MeasuredChart::ReadError::unreadable(error.what());
  }
  // A CR-LF file is one line per line, as instrument software on Windows writes it.
  const auto lines = platform::splitLines(platform::decodeTextFile(bytes));
  MeasurementReader::Readings readings;
  try {
    readings = withQuietStandardOutput([&] { return MeasurementReader::read(lines); });
  } catch (const MeasurementReader::ReadError& error) {
    throw MeasuredChart::ReadError::unreadable(error.what());
  }
  // A reading that is no finite number would flow into the curve and the
  // plug-in's report; a cut file would be told as one that holds nothing.
  const std::string name = file.filename().string();
  if (readings.unreadableReason) throw MeasuredChart::ReadError::unreadable(name + " " + *readings.unreadableReason);
  // A row cut short is a patch left out as surely as one that is no number;
  // either way the chart would be joined without it.
  std::vector<shared::UnreadRow> unread;
  for (const auto& row : readings.unreadRows)
    if (row.why == shared::UnreadRow::Why::notANumber || row.why == shared::UnreadRow::Why::tooShort)
      unread.push_back(row);
  if (!unread.empty())
    throw MeasuredChart::ReadError::unreadable(name + ", " + shared::UnreadRow::describe(unread, 5, "; "));
  if (const auto refusal = impossibleLightness(readings))
    throw MeasuredChart::ReadError::unreadable(name + ", " + *refusal);
  return MeasuredChart::fromReadings(readings.perPatch, readings.perStep, chart, readings.patchNumbers,
                                     readings.perPatchLines);
}

}  // namespace tool
