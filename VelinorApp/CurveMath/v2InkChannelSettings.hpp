#pragma once
// One measured ink channel of the multi-ink builder. Shared by reference
// between the pipeline and its partitions.

#include "VelinorApp/CurveMath/ColorInkLimiter.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/InksetType.hpp"
#include "shared/measurement/CIELab.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class v2InkChannelSettings {
 public:
  std::vector<shared::CIELab> measurements;  // no ink to full ink
  std::shared_ptr<ColorInkLimiter> limitedMeasurements;
  std::optional<std::string> inkName;
  double limit = 100;
  double densityRange = 0;
  double crossOverValue = 100;
  double startingOverlap = 0;
  double endingOverlap = 0;

  // A name from the ink's own a* and b* at the middle measurement (the
  // paper's tint taken off; in KCMY sets no colour name within a chroma of 1
  // of neutral) and the density range, or the ink list's name at index + 1.
  // None without measurements or when the list has no such entry.
  std::optional<std::string> suggestedInkName(InksetType inkset, const InkList& inkList, long index) const;
};

}  // namespace app
