#pragma once
// Soft-proof profiles: the gray-ramp profile without a tone curve, so that
// device value d shows as the ramp's Lab at position d.
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"
#include "platform/core/Error.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class SoftProofICCKind { measured, final };

std::string rawValue(SoftProofICCKind kind);
std::optional<SoftProofICCKind> softProofICCKindFromRawValue(const std::string& raw);
// "measured soft proof", "final soft proof".
std::string label(SoftProofICCKind kind);
// "-measured-softproof", "-final-softproof".
std::string fileSuffix(SoftProofICCKind kind);
const std::vector<SoftProofICCKind>& allSoftProofICCKinds();

class SoftProofICCError : public platform::Error {
 public:
  enum class Kind { rampTooShort };
  explicit SoftProofICCError(std::size_t count)
      : platform::Error("A soft proof needs at least 16 steps; this ramp has " + std::to_string(count) + "."),
        count_(count) {}
  Kind kind() const { return Kind::rampTooShort; }
  std::size_t count() const { return count_; }
  bool operator==(const SoftProofICCError& other) const { return count_ == other.count_; }

 private:
  std::size_t count_;
};

struct SoftProofICC {
  static constexpr int gridPoints = 33;
  static std::string defaultFileName(SoftProofICCKind kind, const std::string& base);
  static std::vector<shared::CIELab> ascendingRamp(std::vector<shared::CIELab> ramp);
  // Throws SoftProofICCError for fewer than 16 entries, or the gray-ramp
  // builder's ICCBuildError.
  static ICCBytes makeProfileData(const std::vector<shared::CIELab>& ramp, SoftProofICCKind kind,
                                  const std::string& name, const std::optional<std::string>& description);
};

// Drops each of the extensions, in order and once each, when the lower-cased
// name ends with it.
std::string removingKnownExtensions(std::string name, const std::vector<std::string>& extensions);

}  // namespace app
