#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace shared {

// What a cell of a calibration target is for. The text form is what files carry.
enum class VLNCalibrationPatchRole { corner, border, ramp, center };

// Exactly "corner", "border", "ramp" or "center"; anything else gives none.
std::optional<VLNCalibrationPatchRole> patchRoleFromText(std::string_view text);
std::string textForm(VLNCalibrationPatchRole role);
// Every role, in case order.
const std::array<VLNCalibrationPatchRole, 4>& allPatchRoles();

}  // namespace shared
