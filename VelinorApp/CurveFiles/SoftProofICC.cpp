/*
 * Turns a ramp of Lab values into a gray ICC profile for soft proofing and names its file.
 * makeProfileData checks the length, orders the ramp by lightness and passes it to the gray-ramp
 * builder. The kind's raw value feeds the label, the file suffix and, through the label, the
 * default description.
 */
#include "VelinorApp/CurveFiles/SoftProofICC.hpp"

#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace app {

std::string rawValue(SoftProofICCKind kind) { return kind == SoftProofICCKind::measured ? "measured" : "final"; }

std::optional<SoftProofICCKind> softProofICCKindFromRawValue(const std::string& raw) {
  if (raw == "measured") return SoftProofICCKind::measured;
  if (raw == "final") return SoftProofICCKind::final;
  return std::nullopt;
}

std::string label(SoftProofICCKind kind) { return rawValue(kind) + " soft proof"; }
std::string fileSuffix(SoftProofICCKind kind) { return "-" + rawValue(kind) + "-softproof"; }

const std::vector<SoftProofICCKind>& allSoftProofICCKinds() {
  static const std::vector<SoftProofICCKind> kinds = {SoftProofICCKind::measured, SoftProofICCKind::final};
  return kinds;
}

std::string removingKnownExtensions(std::string name, const std::vector<std::string>& extensions) {
  for (const auto& extension : extensions) {
    // Lower-cased again on each pass because the name may just have become shorter; the extensions
    // themselves must be in lower case. Order matters: with defaultFileName's list "a.icc.txt"
    // becomes "a", but "a.txt.icc" becomes "a.txt".
    const std::string lower = platform::lowercased(name);
    if (lower.size() >= extension.size() && lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0 &&
        name.size() >= extension.size())
      name.erase(name.size() - extension.size());
  }
  return name;
}

std::string SoftProofICC::defaultFileName(SoftProofICCKind kind, const std::string& base) {
  return removingKnownExtensions(base, {".txt", ".ti3", ".csv", ".icc"}) + fileSuffix(kind) + ".icc";
}

std::vector<shared::CIELab> SoftProofICC::ascendingRamp(std::vector<shared::CIELab> ramp) {
  // Only the two ends are compared, so a ramp from L 95 down to 5 is reversed whole and bumps
  // inside it stay.
  if (!ramp.empty() && ramp.front().L > ramp.back().L) std::reverse(ramp.begin(), ramp.end());
  return ramp;
}

ICCBytes SoftProofICC::makeProfileData(const std::vector<shared::CIELab>& ramp, SoftProofICCKind kind,
                                       const std::string& name, const std::optional<std::string>& description) {
  if (ramp.size() < 16) throw SoftProofICCError(ramp.size());
  // A description that is present but empty still replaces the default text.
  return GrayRampICCBuilder_TRC_LABPCS::makeProfileData(ascendingRamp(ramp), description.value_or(name + " " + label(kind)),
                                                       gridPoints, std::nullopt);
}

}  // namespace app
