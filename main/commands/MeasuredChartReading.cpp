#include "main/commands/MeasuredChartReading.hpp"

#include "main/StandardOutputSilencer.hpp"
#include "main/curves/MeasurementReader.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

namespace tool {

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
  std::vector<shared::UnreadRow> notNumbers;
  for (const auto& row : readings.unreadRows)
    if (row.why == shared::UnreadRow::Why::notANumber) notNumbers.push_back(row);
  if (!notNumbers.empty())
    throw MeasuredChart::ReadError::unreadable(name + ", " + shared::UnreadRow::describe(notNumbers, 5, "; "));
  return MeasuredChart::fromReadings(readings.perPatch, readings.perStep, chart, readings.patchNumbers);
}

}  // namespace tool
