#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tool {

// Verification tolerances of one family of photographic processes, in L*.
struct ProcessTolerance {
  std::string name;
  std::vector<std::string> matches;  // lower-case words found in process names
  double warnAtLightness;
  double failAtLightness;
  double rangeWarnLightness;
  double rangeFailLightness;

  bool operator==(const ProcessTolerance&) const = default;

  // Reasoned starting points, not yet confirmed by field data.
  static constexpr bool areFieldValidated = false;

  static const ProcessTolerance& platinumPalladium();
  static const ProcessTolerance& cyanotype();
  static const ProcessTolerance& silver();
  static const ProcessTolerance& gum();
  static const ProcessTolerance& carbon();
  static const ProcessTolerance& unknown();
  static const std::vector<ProcessTolerance>& table();

  // The first row, in table order, with a match word inside the lower-cased
  // name; unknown() otherwise.
  static const ProcessTolerance& forProcess(const std::optional<std::string>& processName);
  std::string summary() const;
};

}  // namespace tool
