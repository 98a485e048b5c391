/*
 * Renders Lab values as tab-separated text with a gray column stepping evenly from 0 to 100. The
 * text is built at construction, so a later change to measurements shows only after another
 * compileTextFile call.
 */
#include "shared/measurement/LabDataToString.hpp"

#include "platform/core/Numbers.hpp"

namespace shared {

std::string formatDouble(double value, const std::string& fragment) {
  return platform::formatC("%" + fragment + "f", value);
}

LabDataToString::LabDataToString(std::vector<CIELab> labToSave) : measurements(std::move(labToSave)) {
  compileTextFile();
}

void LabDataToString::compileTextFile() {
  std::string text = "GRAY\tLab_L\tA\tB\n";
  // A running sum, not index × step: the files written so far carry its rounding.
  const double step = 100.0 / (static_cast<double>(measurements.size()) - 1.0);
  double gray = 0;
  for (const auto& lab : measurements) {
    // Written before the step is added: five values get 0, 25, 50, 75 and 100, and a single value
    // gets 0.00 whatever the step.
    text += platform::formatC("%.2f", gray) + "\t" + labLine(lab);
    gray += step;
  }
  labString = std::move(text);
}

std::string LabDataToString::labLine(const CIELab& lab) {
  return formatDouble(lab.L, "0.3") + "\t" + formatDouble(lab.a, "0.3") + "\t" + formatDouble(lab.b, "0.3") + "\n";
}

}  // namespace shared
