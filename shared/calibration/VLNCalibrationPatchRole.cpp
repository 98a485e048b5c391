/*
 * Converts patch roles to and from their text, with one list of roles that the lookup walks in
 * order.
 */
#include "shared/calibration/VLNCalibrationPatchRole.hpp"

namespace shared {

std::optional<VLNCalibrationPatchRole> patchRoleFromText(std::string_view text) {
  for (auto role : allPatchRoles())
    if (textForm(role) == text) return role;
  return std::nullopt;
}

std::string textForm(VLNCalibrationPatchRole role) {
  switch (role) {
    case VLNCalibrationPatchRole::corner: return "corner";
    case VLNCalibrationPatchRole::border: return "border";
    case VLNCalibrationPatchRole::ramp: return "ramp";
    case VLNCalibrationPatchRole::center: return "center";
  }
  // Reached only by a value outside the enumerators.
  return "center";
}

// A role left out here still has a text form, but patchRoleFromText cannot read it back.
const std::array<VLNCalibrationPatchRole, 4>& allPatchRoles() {
  static const std::array<VLNCalibrationPatchRole, 4> roles{
      VLNCalibrationPatchRole::corner, VLNCalibrationPatchRole::border, VLNCalibrationPatchRole::ramp,
      VLNCalibrationPatchRole::center};
  return roles;
}

}  // namespace shared
