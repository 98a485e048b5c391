// Reading a 1,000-patch CxF file: the reader alone, and the whole opening from
// bytes (decoding, lines, label, dispatch).
#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// 1,000 M0 objects of 36 bands, written last row first, over 40 columns.
std::string cxfDocument(int patches) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
      "<cc:Resources><cc:ObjectCollection>\n";
  // Counts down, so the objects come in the reverse of their position on the chart and the file's
  // order cannot stand in for the row and column tags.
  for (int i = patches - 1; i >= 0; --i) {
    text += "<cc:Object ObjectType=\"M0_Measurement\" Name=\"P" + std::to_string(i) + "\">\n";
    // Rows and columns count from 1: of 1,000 patches, P999 is written first as row 25, column 40,
    // and P0 last as row 1, column 1.
    text += "<cc:TagCollection Name=\"Location\"><cc:Tag Name=\"Row\" Value=\"" + std::to_string(i / 40 + 1) +
            "\"/><cc:Tag Name=\"Column\" Value=\"" + std::to_string(i % 40 + 1) + "\"/></cc:TagCollection>\n";
    text += "<cc:ColorValues><cc:ReflectanceSpectrum StartWL=\"380\">";
    // The level falls from 0.9 for P0 to about 0.001 for P999, and the small sine makes the bands
    // differ. Only the first band goes without a leading space.
    for (int band = 0; band < 36; ++band)
      text += (band ? " " : "") + platform::formatC("%.5f", 0.9 * (1 - i / double(patches)) + 0.002 * std::sin(band));
    text += "</cc:ReflectanceSpectrum></cc:ColorValues>\n</cc:Object>\n";
  }
  return text + "</cc:ObjectCollection></cc:Resources>\n</cc:CxF>\n";
}

// Built on the first call and kept until the program ends, so both benchmarks read the same text
// and a view of its bytes stays valid.
const std::string& document1000() {
  static const std::string text = cxfDocument(1000);
  return text;
}

// Drops the log records, so that writing them does not enter the timing.
void quietLog() { platform::SystemLog::captureForTesting([](const platform::LogRecord&) {}); }

void CMXFProcessMeasurements1000(benchmark::State& state) {
  quietLog();
  // Split before the loop: here only the reader's own work is measured.
  const auto lines = platform::splitLinesLF(document1000());
  for (auto _ : state) {
    app::CMXFMeasurementFile reader(lines, shared::MeasurementDataUsage::Correction);
    reader.processMeasurements();
    // A reader that lost patches would look fast; the count check turns that into a failed
    // benchmark instead of a good figure.
    if (reader.measuredLab.size() != 1000) state.SkipWithError("wrong patch count");
    benchmark::DoNotOptimize(reader.averagedMeasurements);
  }
}
BENCHMARK(CMXFProcessMeasurements1000)->Unit(benchmark::kMillisecond);

void CMXFOpenAndDispatch1000(benchmark::State& state) {
  quietLog();
  const auto bytes = platform::asBytes(document1000());
  for (auto _ : state) {
    // Made inside the loop from the raw bytes, so decoding and line splitting are paid in each
    // round, unlike in the benchmark above.
    const auto file = app::makeMeasurementFile("target.cmxf", bytes);
    app::MeasurementDataFileProcessor processor;
    processor.process(*file, shared::MeasurementDataUsage::Correction);
    // An error marks the benchmark as failed, as an aborted reading would otherwise pass for a
    // quick one.
    if (processor.measurementDataLoadingError) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(processor.rawMeasurements);
  }
}
BENCHMARK(CMXFOpenAndDispatch1000)->Unit(benchmark::kMillisecond);

}  // namespace
