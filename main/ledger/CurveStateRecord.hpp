#pragma once
#include "main/CorrectionCurve.hpp"
#include "main/PointCurve.hpp"
#include "main/ledger/ProcessOrientation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tool {

// A row of lightroom_curve_states, copied out: one curve version of a condition.
struct CurveStateRecord {
  enum class Origin { identity, imported, refined };

  std::int64_t id = 0;
  std::string conditionCode;
  int version = 0;
  std::optional<std::int64_t> parentID;
  double createdAt = 0;
  CorrectionCurve curve;
  PointCurve points;
  std::optional<std::string> presetUUID;
  Origin origin = Origin::identity;
  std::optional<std::string> note;
  std::optional<double> rangeInLightness;
  ProcessOrientation orientation = ProcessOrientation::positive;

  // The correction a print made through this version received: its point
  // curve as Lightroom draws it (an identity version is its own dense curve).
  // A refinement measured from that print composes onto this, not onto the
  // dense curve the points only approximate.
  CorrectionCurve printedCurve() const;
  // The next version's curve: the refinement composed onto printedCurve(),
  // held non-decreasing, so a reversal the print showed (a drawing that ran
  // backwards) is corrected rather than carried into every later round.
  CorrectionCurve composedWith(const CorrectionCurve& refinement) const;

  static std::string_view rawValue(Origin origin);
  static std::optional<Origin> originFromRawValue(std::string_view raw);

  friend bool operator==(const CurveStateRecord&, const CurveStateRecord&) = default;
};

}  // namespace tool
