#pragma once
// Blends up to three ink components into one set of .quad channel curves, with
// a weight curve per component along the 256 input steps, predicts the blend's
// 21-step Lab ramp (Additive mixes densities, Balanced mixes Lab linearly) and
// writes the blend note. Used on the main thread; the mismatch alert goes
// through the presenter handed in.

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"
#include "platform/core/Presenters.hpp"
#include "shared/measurement/CIELab.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class v2CurveBlendingModel {
 public:
  // The presenter must outlive the model.
  explicit v2CurveBlendingModel(platform::AlertPresenter& alerts);

  std::shared_ptr<VLN_InkComponent> component1;
  std::shared_ptr<VLN_InkComponent> component2;
  std::shared_ptr<VLN_InkComponent> component3;
  std::shared_ptr<QuadDataFile> outputQuadFile;
  bool additiveMode = false;
  std::vector<double> c1Percent;
  std::vector<double> c2Percent;
  std::vector<double> c3Percent;
  std::optional<std::vector<std::vector<double>>> blendedQuad;
  std::optional<std::vector<shared::CIELab>> blendedLab;
  std::vector<std::string> inkList;
  std::string blendNotes;
  shared::CIELab paperWhite{100, 0, 0};
  std::vector<shared::CIELab> mockLab;

  // No components, full weight on component 1, nothing blended, no ink list
  // or notes. Runs at creation.
  void resetToDefaults();
  void update();
  // None without a component with curves, or (after the "Blend Error" alert)
  // when the components' channel counts differ.
  std::optional<std::vector<std::vector<double>>> blendQuadCurves();
  // Components without a Lab value at a step count as the mock ramp there.
  void blendLabValues();
  void makeBlendNotes();
  std::shared_ptr<QuadDataFile> makeOutputQuadFile() const;

 private:
  shared::CIELab blend(const std::vector<shared::CIELab>& labs, const std::vector<double>& weights) const;

  platform::AlertPresenter& alerts_;
};

}  // namespace app
