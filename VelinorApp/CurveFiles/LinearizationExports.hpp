#pragma once
// The linearization's file exports: the gray-ramp, soft-proof and process ICC
// profiles, the .acv curves and the .cube table. They work on a snapshot of
// the linearization's fields, taken on the main thread, and run there.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/ProcessProfileSavePanel.hpp"
#include "VelinorApp/CurveFiles/SoftProofICC.hpp"
#include "VelinorApp/CurveMath/CorrectionCurveType.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the exports read of a single-channel linearization.
struct LinearizationExportSnapshot {
  // Stored paper first.
  std::optional<std::vector<shared::CIELab>> smoothedMeasurements;
  std::vector<shared::CIELab> targetCIELab;
  // The correction curve's array (0 to 100, or 0 to 1); none without a correction.
  std::optional<std::vector<double>> correctionCurveArray;
  CorrectionCurveType correctionCurveType = CorrectionCurveType::positve;
};

class LinearizationExports {
 public:
  // User-defaults key of the process profile's check box.
  static constexpr const char* leavesPureWhiteUnprintedKey = "DNProcessProfileLeavesPureWhiteUnprinted";

  LinearizationExports(LinearizationExportSnapshot snapshot, CurveFilesServices services,
                       ProcessProfileSavePanel* processPanel = nullptr);

  void saveICC(const std::string& baseName) const;
  void saveSoftProofICC(SoftProofICCKind kind, const std::string& baseName) const;
  void saveDNProcessProfile(const std::string& baseName) const;

  // The correction as the .acv and .cube carry it, in the orientation it is
  // applied in: as stored for a negative process (to the finished negative),
  // 100 - c(255 - i) for a positive one (to the positive); none without one.
  std::optional<std::vector<double>> correctionForExport() const;
  void saveCorrectionACV() const;
  void saveMeasuredSoftProofACV() const;
  void saveTargetSoftProofACV() const;
  void saveCubeLUT() const;

  // The check box's starting state: the stored Boolean, on when absent or
  // not a Boolean.
  static bool leavesPureWhiteUnprinted();
  // The process panel's message for a polarity label ("negative", "positive").
  static std::string processPanelMessage(const std::string& polarity);

 private:
  void saveACV(const std::vector<std::uint16_t>& words) const;
  void processProfileNotSaved(const std::string& reason) const;

  LinearizationExportSnapshot snapshot_;
  CurveFilesServices services_;
  ProcessProfileSavePanel* processPanel_;
};

}  // namespace app
