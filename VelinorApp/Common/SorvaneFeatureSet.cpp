/*
 * Supplies the shipped switches and the one changeable instance, which starts as a copy of them.
 */
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"

namespace app {

SorvaneFeatureSet SorvaneFeatureSet::product() {
  // The values are positional and follow the field order of the struct, so moving or inserting a
  // field shifts them.
  return SorvaneFeatureSet{true, true, true, false, false, true, false};
}

SorvaneFeatureSet& SorvaneFeatureSet::current() {
  static SorvaneFeatureSet value = product();
  return value;
}

}  // namespace app
