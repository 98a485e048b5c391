/*
 * Picks an ink name by running the middle measurement's a and b and the density range through
 * ordered thresholds for the inkset, where the first match wins. Sets without thresholds, and
 * values that no threshold covers, take the name from the ink list.
 */
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include "VelinorApp/CurveMath/InkOwnColour.hpp"

#include <cmath>

namespace app {

std::optional<std::string> v2InkChannelSettings::suggestedInkName(InksetType inkset, const InkList& inkList,
                                                                  long index) const {
  if (measurements.empty()) return std::nullopt;
  // The ink's own colour, the paper's tint taken off.
  const shared::CIELab middle = inkOwnColour(measurements[measurements.size() / 2], paperPatch(measurements));
  const double a = middle.a;
  const double b = middle.b;
  const double R = densityRange;
  auto fromList = [&]() -> std::optional<std::string> {
    // The negative test comes first because the cast would turn -1 into a huge index. Index 0
    // yields the list's second entry.
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= inkList.currentInkNameList.size()) return std::nullopt;
    return inkList.currentInkNameList[static_cast<std::size_t>(index) + 1];
  };
  switch (inkset) {
    case InksetType::KCMY:
      // Tested before yellow, so a = 20 with b = 30 is a magenta although b is above 15.
      if (a > 15 && b > 0) return R > 40 ? "Magenta" : "Light Magenta";
      // Within a reading's noise (a chroma of about 1) of neutral is neutral.
      if (a < 0 && b < 0 && std::hypot(a, b) >= 1) return R > 40 ? "Cyan" : "Light Cyan";
      if (b > 15) return "Yellow";
      if (R >= 70) return "Black";
      if (R > 45 && R < 70) return "Light Black";
      if (R < 45) return "Light Light Black";
      // A range of exactly 45 matches none of the tests above and ends here.
      return fromList();
    case InksetType::Dual: {
      const bool warm = a > 0 && b > 5;
      if (R > 80) return "Black";
      if (R > 70 && R <= 80) return warm ? "Magenta" : "Cyan";
      // For example, R = 60 with a = 3 and b = 6 is warm and gives "Light Magenta".
      if (R > 50 && R <= 70) return warm ? "Light Magenta" : "Light Cyan";
      if (R <= 50) return a > 0 && b > 10 ? "Yellow" : "Light Black";
      return fromList();
    }
    case InksetType::KCM:
    case InksetType::KBY:
      return fromList();
  }
  return fromList();
}

}  // namespace app
