// Recognition followed by the reader the tool or the application would build,
// over arbitrary bytes decoded as a text file.

#include "shared/RegularExpressionChecks.hpp"
#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"
#include "shared/measurement/QTRStepwedgeToolMeasurementFile.hpp"
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

namespace {

using shared::MeasurementDataUsage;
using Kind = shared::RegularExpressionChecks::MeasurementReaderKind;

// Each reader gets the complete lines, including the one it was recognised by. The nullptr is left
// for a kind outside the six cases, and readAs dereferences the result, so a new kind needs its
// case here.
std::unique_ptr<shared::MeasurementData> makeReader(Kind kind, const std::vector<std::string>& lines,
                                                    MeasurementDataUsage usage) {
  switch (kind) {
    case Kind::cgats: return std::make_unique<shared::CgatsCIELab>(lines, usage);
    case Kind::argyll: return std::make_unique<shared::ArgyllCIELab>(lines, usage);
    case Kind::dataTool: return std::make_unique<shared::DataToolCIELabFile>(lines, usage, false);
    case Kind::vlnMeasurement: return std::make_unique<shared::VLNMeasurementFile>(lines, usage);
    case Kind::stepWedgeTool: return std::make_unique<shared::QTRStepwedgeToolMeasurementFile>(lines, usage);
    case Kind::spyderPrint: return std::make_unique<shared::SpyderPrintMeasurementFile>(lines, usage);
  }
  return nullptr;
}

// The reader is held as MeasurementData but run through its MeasurementParser side. The cast is to
// a reference, so a reader without that side throws std::bad_cast instead of being skipped.
void readAs(Kind kind, const std::vector<std::string>& lines, MeasurementDataUsage usage) {
  auto reader = makeReader(kind, lines, usage);
  dynamic_cast<shared::MeasurementParser&>(*reader).processMeasurements();
  // The flag is read after processing. Both ways of going on are then run on the same reader,
  // first the averaging without a reference and then a small reference of three patches.
  if (reader->requiresReferenceSelection) {
    reader->averageWithoutReference();
    reader->applyReference({{"A1", 0}, {"A2", 50}, {"B1", 100}});
  }
}

}  // namespace

// libFuzzer calls this once before the first input, so the silent handlers and the redirected
// stdout hold for the whole run. Standard error is left alone, since libFuzzer reports there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  shared::setMeasurementDataAlertHandler([] {});
  platform::SystemLog::captureForTesting([](const platform::LogRecord&) {});
  // The readers' trace lines are not what is looked at here.
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Must stay ahead of the reads below: an empty input has no data[0], and size - 1 would wrap
  // around to a huge length.
  if (size == 0) return 0;
  // The first byte picks the usage; the rest is the file.
  const auto usage = static_cast<MeasurementDataUsage>(data[0] % 7);
  const auto text = platform::decodeTextFile(std::span(data + 1, size - 1));
  const auto lines = platform::splitLines(text);

  // The tool: the first line that is not blank, tested untrimmed.
  for (const auto& line : lines) {
    // Lines of only spaces and tabs are passed over. The break below ends the search at the first
    // other line, recognised or not: with "", " \t" and "x", only "x" is tested and "x" alone
    // decides whether a reader runs.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (auto kind = shared::RegularExpressionChecks::toolReader(line)) readAs(*kind, lines, usage);
    break;
  }
  // The application: the first line, with the readers it has.
  if (!lines.empty()) {
    // Unlike the loop above, this looks at the very first line even when it is blank. One input
    // can therefore go through both routes, each with a new reader built from the same lines. Two
    // labels lead to the SpyderPrint reader, and a label not named here runs nothing.
    if (auto label = shared::RegularExpressionChecks::applicationLabel(lines.front())) {
      if (*label == "CGATS") readAs(Kind::cgats, lines, usage);
      else if (*label == "TI3") readAs(Kind::argyll, lines, usage);
      else if (*label == "dataTool") readAs(Kind::dataTool, lines, usage);
      else if (*label == "SpyderPrint File" || *label == "miscWithHeader") readAs(Kind::spyderPrint, lines, usage);
      else if (*label == "StepWedgeTool File") readAs(Kind::stepWedgeTool, lines, usage);
      else if (*label == "VLNCIELab") readAs(Kind::vlnMeasurement, lines, usage);
    }
  }
  return 0;
}
