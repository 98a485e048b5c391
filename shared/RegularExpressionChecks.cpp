/*
 * Turns the first line of a measurement file into a label or a reader kind by trying patterns in a
 * fixed order and taking the first that matches. Each pattern is compiled once and shared; three
 * static tables hold pointers to the patterns next to their results. The application,
 * calibration-target and tool lookups differ only in the table they walk, so one line can be
 * recognised by one and give none in another.
 */
#include "shared/RegularExpressionChecks.hpp"

#include "platform/core/SystemLog.hpp"

#include <array>

namespace shared {
namespace {

// Takes the pattern by value and hands the constructor a copy, so the text is still there for the
// log. The fallback drops the options, and an entry holding it would end every search that reaches
// it.
platform::Regex compile(std::string pattern, platform::Regex::Options options) {
  try {
    return platform::Regex(pattern, options);
  } catch (const platform::Error&) {
    platform::SystemLog("com.Ferrowind.VelinorMaster", "measurement")
        .error("Failed to parse " + pattern + " as a regular expression");
    return platform::Regex(".*");
  }
}

}  // namespace

Regex::Regex(std::string pattern, platform::Regex::Options options)
    : expression(compile(std::move(pattern), options)) {}

// The arguments are variadic so that an entry can add options after its pattern. The static inside
// the function is built on the first call, even with several threads calling, so the tables never
// point at an unbuilt pattern.
#define VELINOR_FIRST_LINE_PATTERN(name, ...)  \
  const Regex& Regex::name() {                 \
    static const Regex compiled(__VA_ARGS__);  \
    return compiled;                           \
  }

VELINOR_FIRST_LINE_PATTERN(cgats, "^CGATS")
VELINOR_FIRST_LINE_PATTERN(cgatsLgorow, "^LGOROWLENGTH")
VELINOR_FIRST_LINE_PATTERN(spyderCgats, "^BEGIN_DATA_FORMAT")
VELINOR_FIRST_LINE_PATTERN(ti3, "^CTI3")
VELINOR_FIRST_LINE_PATTERN(dataTool, "^GRAY")
// Only the first alternative is anchored: any line holding two digits before
// a point or a comma matches too.
VELINOR_FIRST_LINE_PATTERN(SpyderPrint, "^1|([0-9]{2})\\.([0-9]{0,2})|([0-9]{2})\\,([0-9]{0,2})")
VELINOR_FIRST_LINE_PATTERN(colorMunki, "^Name")
VELINOR_FIRST_LINE_PATTERN(linearizeData, "^QTR-Linearize-Data")
VELINOR_FIRST_LINE_PATTERN(QTRCreateICC, "^QTR-Create-ICC")
VELINOR_FIRST_LINE_PATTERN(miscDataWithLstarHeader, "^L\\*")
VELINOR_FIRST_LINE_PATTERN(stepWedgeTool, "^Patch")
VELINOR_FIRST_LINE_PATTERN(densityFile, "^Density", platform::Regex::Options{.caseInsensitive = true})
VELINOR_FIRST_LINE_PATTERN(VLNCIELab, "^Velinor")

#undef VELINOR_FIRST_LINE_PATTERN

namespace RegularExpressionChecks {
namespace {

// Returns a pointer into the table, or null when nothing matches; the tables are static, so the
// pointer stays valid after the call.
template <typename Entry>
const Entry* firstMatch(std::span<const Entry> order, std::string_view line) {
  for (const Entry& entry : order)
    if (entry.pattern->matches(line)) return &entry;
  return nullptr;
}

}  // namespace

// The place of SpyderPrint matters, as it is the one pattern that can match away from the line's
// start. "Name 12.5" is labelled "ColorMunki file" because colorMunki comes earlier, while the
// entries after SpyderPrint get only lines that it refused. The other patterns begin with
// different text and cannot compete with each other.
std::span<const ApplicationKind> applicationOrder() {
  static const std::array<ApplicationKind, 13> order{{
      {&Regex::cgats(), "CGATS"},
      {&Regex::cgatsLgorow(), "CGATS"},
      {&Regex::spyderCgats(), "SpyderPrintCGATS"},
      {&Regex::ti3(), "TI3"},
      {&Regex::dataTool(), "dataTool"},
      {&Regex::colorMunki(), "ColorMunki file"},
      {&Regex::linearizeData(), "QTR-Linearize-Data-out file"},
      {&Regex::QTRCreateICC(), "QTR-Create-ICC File"},
      {&Regex::SpyderPrint(), "SpyderPrint File"},
      {&Regex::miscDataWithLstarHeader(), "miscWithHeader"},
      {&Regex::stepWedgeTool(), "StepWedgeTool File"},
      {&Regex::VLNCIELab(), "VLNCIELab"},
      {&Regex::densityFile(), "Density File"},
  }};
  return order;
}

std::optional<std::string_view> applicationLabel(std::string_view firstLine) {
  if (auto* entry = firstMatch(applicationOrder(), firstLine)) return entry->label;
  return std::nullopt;
}

// Knows fewer kinds than the tool: a line starting with "Patch" gives stepWedgeTool in toolReader
// but none here.
std::span<const ReaderKind> calibrationTargetOrder() {
  static const std::array<ReaderKind, 4> order{{
      {&Regex::cgats(), MeasurementReaderKind::cgats},
      {&Regex::cgatsLgorow(), MeasurementReaderKind::cgats},
      {&Regex::ti3(), MeasurementReaderKind::argyll},
      {&Regex::dataTool(), MeasurementReaderKind::dataTool},
  }};
  return order;
}

std::optional<MeasurementReaderKind> calibrationTargetReader(std::string_view firstLine) {
  if (auto* entry = firstMatch(calibrationTargetOrder(), firstLine)) return entry->reader;
  return std::nullopt;
}

// SpyderPrint is absent, so a bare line of numbers such as "12.5" gives no reader. Each pattern
// here is anchored to different text, so the order does not decide the result.
std::span<const ReaderKind> toolOrder() {
  static const std::array<ReaderKind, 7> order{{
      {&Regex::cgats(), MeasurementReaderKind::cgats},
      {&Regex::cgatsLgorow(), MeasurementReaderKind::cgats},
      {&Regex::ti3(), MeasurementReaderKind::argyll},
      {&Regex::dataTool(), MeasurementReaderKind::dataTool},
      {&Regex::VLNCIELab(), MeasurementReaderKind::vlnMeasurement},
      {&Regex::stepWedgeTool(), MeasurementReaderKind::stepWedgeTool},
      {&Regex::spyderCgats(), MeasurementReaderKind::spyderPrint},
  }};
  return order;
}

std::optional<MeasurementReaderKind> toolReader(std::string_view line) {
  if (auto* entry = firstMatch(toolOrder(), line)) return entry->reader;
  return std::nullopt;
}

}  // namespace RegularExpressionChecks
}  // namespace shared
