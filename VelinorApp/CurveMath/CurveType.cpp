/*
 * Maps each ink role to one fixed label for the user. A value outside the enumeration passes every
 * case and falls to the last return.
 */
#include "VelinorApp/CurveMath/CurveType.hpp"

namespace app {

std::string displayName(CurveType type) {
  switch (type) {
    case CurveType::GrayCurve1: return "Gray Curve 1";
    case CurveType::GrayCurve2: return "Gray Curve 2";
    case CurveType::TonerCurve1: return "Toner Curve 1";
    case CurveType::TonerCurve2: return "Toner Curve 2";
    case CurveType::TonerCurve3: return "Toner Curve 3";
    case CurveType::SharedGrayInk: return "Shared Gray Ink";
    case CurveType::NotUsed: return "Not Used";
  }
  return "Not Used";
}

}  // namespace app
