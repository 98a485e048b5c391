#pragma once
// First-line recognition of measurement files: the thirteen patterns and the
// orders in which the application, the calibration-target reading and the
// tool try them. Recognition reads nothing but the one line.

#include "platform/core/Regex.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// A compiled ICU-syntax pattern. A pattern that does not compile is logged and
// replaced by ".*", which matches every line.
class Regex {
 public:
  explicit Regex(std::string pattern, platform::Regex::Options options = {});

  // True when the expression finds a match anywhere in the whole line; the
  // patterns anchor themselves with a leading ^.
  bool matches(std::string_view line) const { return expression.matches(line); }

  platform::Regex expression;

  // Compiled on first use, shared for the life of the process.
  static const Regex& cgats();
  static const Regex& cgatsLgorow();
  static const Regex& spyderCgats();
  static const Regex& ti3();
  static const Regex& dataTool();
  static const Regex& SpyderPrint();
  static const Regex& colorMunki();
  static const Regex& linearizeData();
  static const Regex& QTRCreateICC();
  static const Regex& miscDataWithLstarHeader();
  static const Regex& stepWedgeTool();
  static const Regex& densityFile();
  static const Regex& VLNCIELab();
};

namespace RegularExpressionChecks {

// The readers a recognised line leads to.
enum class MeasurementReaderKind {
  cgats,          // CgatsCIELab
  argyll,         // ArgyllCIELab
  dataTool,       // DataToolCIELabFile
  vlnMeasurement, // VLNMeasurementFile
  stepWedgeTool,  // QTRStepwedgeToolMeasurementFile
  spyderPrint,    // SpyderPrintMeasurementFile
};

struct ApplicationKind {
  const Regex* pattern;
  std::string_view label;  // "CGATS", "SpyderPrintCGATS", "TI3", ...
};
struct ReaderKind {
  const Regex* pattern;
  MeasurementReaderKind reader;
};

// The application's thirteen, in its order, with the label it gives the file.
std::span<const ApplicationKind> applicationOrder();
// The application's label for a first line; none when no pattern matches.
std::optional<std::string_view> applicationLabel(std::string_view firstLine);

// The four patterns by which a loaded file is read again as the printed
// calibration target (with the usage SorvaneDN86x3).
std::span<const ReaderKind> calibrationTargetOrder();
std::optional<MeasurementReaderKind> calibrationTargetReader(std::string_view firstLine);

// The tool's seven, tested against the untrimmed first line that is not blank.
std::span<const ReaderKind> toolOrder();
std::optional<MeasurementReaderKind> toolReader(std::string_view line);

}  // namespace RegularExpressionChecks
}  // namespace shared
