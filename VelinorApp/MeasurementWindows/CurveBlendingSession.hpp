#pragma once
// What the curve blending window holds apart from its controls: the blend
// model, what its graph, swatches, buttons and curve pop-up show, and the
// rules of loading, clearing, typed point positions and both saves. Plain,
// main thread; the window forwards to it and draws what it says.

#include "VelinorApp/CurveFiles/InkComponentSaveManager.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/MeasurementWindows/v2CurveBlendingModel.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class CurveBlendingSession {
 public:
  // The presenter shows the model's own reports and must outlive the session.
  explicit CurveBlendingSession(platform::AlertPresenter& alerts);

  v2CurveBlendingModel blendModel;

  // What the window's views show.
  std::vector<std::string> graphInkList;
  QuadCurves graphQuadCurve;
  std::vector<shared::CIELab> colorSamples;
  bool saveButtonsEnabled = false;
  // Items 0, 1, 2 of the curve pop-up; the second and third unlock when a
  // component is loaded into their slot and never lock again.
  std::array<bool, 3> curveSelectable{true, false, false};

  // The three weight curves changed: re-blend; the graph and the swatches
  // take the blend (an empty blend leaves the graph's picture).
  void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                  const std::vector<double>& c3);
  // The first load has no question; later ones ask where it goes.
  bool needsSlotQuestion() const { return blendModel.component1 != nullptr; }
  // Slot 1, 2 or 3; anything else stores nothing.
  void store(int slot, const VLN_InkComponent& component);
  // Tag 1, 2 or 3 removes that component and re-blends; the views stay.
  bool clearComponent(int tag);
  // The model's mode; re-blends only when it changes.
  void setAdditiveMode(bool additive);

  // A typed point position as a fraction: only numbers 0 … 100.
  static std::optional<double> typedFraction(const std::string& text);

  // The .quad save: nothing without a blend or an ink list; otherwise the
  // output file and its text or the problem.
  struct QuadSave {
    std::shared_ptr<QuadDataFile> file;
    QuadTextResult text;
  };
  std::optional<QuadSave> quadSave() const;
  // The component save: nothing without a blend and its Lab ramp.
  std::shared_ptr<InkComponentSaveManager> componentSave() const;
  static constexpr const char* quadSaveName = "-blend";
  static constexpr const char* componentSaveName = "blended-component";
};

}  // namespace app
