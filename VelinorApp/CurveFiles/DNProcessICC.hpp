#pragma once
// The digital-negative process profile: printing a positive through it gives
// the printer the corrected negative (or positive) for the process whose
// measured response and wanted target it is built from; it also soft-proofs
// the final print. Static operations over the ICC encoders.
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"
#include "VelinorApp/CurveFiles/ICCProfileLayout.hpp"
#include "platform/core/Error.hpp"

#include <string>
#include <utility>
#include <vector>

namespace app {

enum class DNRampOrientation { paperFirst, paperLast };
enum class DNProcessPolarity { negativeWorking, positiveWorking };
// "negative", "positive".
std::string label(DNProcessPolarity polarity);

class DNProcessICCError : public platform::Error {
 public:
  // invalidRamp: a ramp value or the gamma is not a finite number.
  enum class Kind { responseTooShort, targetTooShort, responseOrientationMismatch, targetOrientationMismatch, invalidRamp };
  DNProcessICCError(Kind kind, std::size_t count = 0);
  Kind kind() const { return kind_; }
  std::size_t count() const { return count_; }
  bool operator==(const DNProcessICCError& other) const { return kind_ == other.kind_ && count_ == other.count_; }

 private:
  Kind kind_;
  std::size_t count_;
};

using TagPayload = PendingTag;

struct DNProcessICC {
  static constexpr int curveLength = 4096;
  static constexpr int b2a0GridPoints = 3;
  static constexpr int a2b0GridPoints = 33;
  static constexpr double defaultGamma = 2.2;
  static constexpr int paperWhiteLevel = 254;

  struct PreparedResponse {
    std::vector<shared::CIELab> mediaRelativeRamp;
    std::vector<double> lightness;
    double whiteL = 0, whiteA = 0, whiteB = 0;
    bool ascending = false;
  };

  static const std::vector<std::pair<std::string, std::string>>& tagAliases();

  // Throws DNProcessICCError.
  static ICCBytes makeProfileData(std::vector<shared::CIELab> response, std::vector<shared::CIELab> target,
                                  DNRampOrientation orientation, DNProcessPolarity polarity,
                                  const std::string& description, double gamma, bool leavePureWhiteUnprinted);
  static std::string defaultFileName(const std::string& base, DNProcessPolarity polarity);

  static PreparedResponse prepareResponse(const std::vector<shared::CIELab>& ramp);
  static double responsePosition(const std::vector<double>& lightness, bool ascending, double x);
  static shared::CIELab rampLab(const std::vector<shared::CIELab>& ramp, double f);
  static std::vector<std::uint16_t> identityTable(int count);
  static ICCBytes gamutTag();
  static ICCBytes assemble(const std::vector<TagPayload>& payloads,
                           const std::vector<std::pair<std::string, std::string>>& aliases);
  static double whiteThreshold(double gamma);
};

}  // namespace app
