#pragma once
#include "platform/core/Error.hpp"
#include "shared/calibration/VLNCalibrationPatchTable.hpp"
#include "shared/calibration/VLNCalibrationQualityReport.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/measurement/CIELab.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// Turns a measured patch table into the target's three tone ramps (centre
// grid, border ring, top ramp), each from paper white to maximum density with
// a quality report.
struct VLNCalibrationRampAdapter {
  struct Ramp {
    std::vector<CIELab> lab;
    std::vector<double> percents;
    std::vector<std::int64_t> replicateCounts;
    VLNCalibrationQualityReport quality;

    Ramp() = default;
    Ramp(std::vector<CIELab> lab, std::vector<double> percents, std::vector<std::int64_t> replicateCounts,
         VLNCalibrationQualityReport quality)
        : lab(std::move(lab)), percents(std::move(percents)), replicateCounts(std::move(replicateCounts)),
          quality(std::move(quality)) {}

    std::int64_t stepCount() const { return static_cast<std::int64_t>(lab.size()); }
    bool isEvenlySpaced(double tolerance = 1e-6) const;
    // The Lab list text ("GRAY\tLab_L\tA\tB" and one line per step).
    std::optional<std::string> measurementFileText() const;
    // "<prefix>-CalTarget-<steps>".
    std::string suggestedFileName(const std::string& prefix) const;
  };

  struct EndpointPolicy {
    bool poolAllWhites = true;
    bool poolAllMaximumDensity = true;
    double crossRoleAgreementL = 1.0;
    static EndpointPolicy standard() { return {}; }
  };

  class AdapterError : public platform::Error {
   public:
    enum class Kind { missingSteps, noPaperWhite, noMaximumDensity };
    static AdapterError missingSteps(std::int64_t expected, std::int64_t found);
    static AdapterError noPaperWhite();
    static AdapterError noMaximumDensity();
    Kind kind() const { return kind_; }
    std::int64_t expected = 0, found = 0;

   private:
    AdapterError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
  };

  // All three throw AdapterError (missingSteps) and return nothing partial.
  static Ramp centreRamp(const VLNCalibrationPatchTable& from,
                         const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1(),
                         const EndpointPolicy& endpoints = EndpointPolicy::standard());
  static Ramp borderRamp(const VLNCalibrationPatchTable& from,
                         const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1());
  static Ramp topRamp(const VLNCalibrationPatchTable& from,
                      const VLNCalibrationTargetReference& reference = VLNCalibrationTargetReference::builtInV1());

  // The quality report of a ramp against the table it came from. Never throws.
  static VLNCalibrationQualityReport makeQualityReport(const VLNCalibrationPatchTable& table,
                                                       const std::vector<CIELab>& rampLab,
                                                       const std::vector<double>& rampPercents,
                                                       const std::vector<double>& replicateSpreadL,
                                                       double worstSpreadL, std::int64_t worstDeviceValue);
};

}  // namespace shared
