/*
 * Rebuilds the correction a print received, composes a measured refinement onto it to get the next
 * curve, and converts the origin to and from its stored text.
 */
#include "main/ledger/CurveStateRecord.hpp"

#include "main/PointCurveInterpolation.hpp"

namespace tool {

CorrectionCurve CurveStateRecord::printedCurve() const {
  if (origin == Origin::identity) return curve;
  // Rendering at curve.count() gives the drawn curve as many samples as the stored dense one.
  return PointCurveInterpolation::render(PointCurveInterpolation::lightroom, points, curve.count());
}

CorrectionCurve CurveStateRecord::composedWith(const CorrectionCurve& refinement) const {
  return printedCurve().refined(refinement).nonDecreasing();
}

std::string_view CurveStateRecord::rawValue(Origin origin) {
  switch (origin) {
    case Origin::identity:
      return "identity";
    case Origin::imported:
      return "imported";
    case Origin::refined:
      return "refined";
  }
  return "identity";
}

// Matching is exact and case-sensitive; unknown text gives nullopt, not a default origin.
std::optional<CurveStateRecord::Origin> CurveStateRecord::originFromRawValue(std::string_view raw) {
  if (raw == "identity") return Origin::identity;
  if (raw == "imported") return Origin::imported;
  if (raw == "refined") return Origin::refined;
  return std::nullopt;
}

}  // namespace tool
