#pragma once
// Whether this application builds corrections for negatives unless the
// positive option is checked.

namespace app {

struct CorrectionTypePolicy {
  enum class Kind { positiveOnly, negativeUnlessChecked };

  Kind kind = Kind::negativeUnlessChecked;
  bool isKnownProduct = true;

  // Fixed at first use for the whole process; safe from any thread.
  static const CorrectionTypePolicy& current();

  // The correction is for a negative exactly when the kind is
  // negativeUnlessChecked and the positive option is off.
  bool buildsNegative(bool positiveOptionChecked) const {
    return kind == Kind::negativeUnlessChecked && !positiveOptionChecked;
  }

  friend bool operator==(const CorrectionTypePolicy&, const CorrectionTypePolicy&) = default;
};

}  // namespace app
