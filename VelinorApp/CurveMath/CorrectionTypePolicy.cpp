/*
 * Supplies the single shared policy, which builds negatives unless the option is checked.
 */
#include "VelinorApp/CurveMath/CorrectionTypePolicy.hpp"

namespace app {

const CorrectionTypePolicy& CorrectionTypePolicy::current() {
  static const CorrectionTypePolicy policy{Kind::negativeUnlessChecked, true};
  return policy;
}

}  // namespace app
