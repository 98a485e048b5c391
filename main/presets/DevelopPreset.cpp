/*
 * Checks a preset's four optional curves; an absent one counts as straight.
 */
#include "main/presets/DevelopPreset.hpp"

namespace tool {

bool DevelopPreset::hasBentCurve() const {
  for (const auto* curve : {&toneCurve, &redCurve, &greenCurve, &blueCurve})
    if (curve->has_value() && !(*curve)->isIdentity()) return true;
  return false;
}

}  // namespace tool
