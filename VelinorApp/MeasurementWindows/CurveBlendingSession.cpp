/*
 * Keeps a blend of up to three ink components in step with what the window shows and saves.
 * Changes to the curves, slots or mode go into blendModel, whose update is then called; the graph,
 * swatches and both save methods read the blended results from it. Changes must therefore be in
 * the model before update runs.
 */
#include "VelinorApp/MeasurementWindows/CurveBlendingSession.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <cmath>

namespace app {

CurveBlendingSession::CurveBlendingSession(platform::AlertPresenter& alerts) : blendModel(alerts) {}

void CurveBlendingSession::multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                                      const std::vector<double>& c3) {
  blendModel.c1Percent = c1;
  blendModel.c2Percent = c2;
  blendModel.c3Percent = c3;
  blendModel.update();
  // Unlike the swatches, the graph is emptied when there is no blend.
  graphQuadCurve = blendModel.blendedQuad.value_or(QuadCurves{});
  // Without blended values the swatches keep the last blend they showed.
  if (blendModel.blendedLab) colorSamples = *blendModel.blendedLab;
}

void CurveBlendingSession::store(int slot, const VLN_InkComponent& component) {
  // Slots count from 1, the arrays from 0.
  if (slot < 1 || slot > 3) return;
  auto stored = std::make_shared<VLN_InkComponent>(component);
  std::shared_ptr<VLN_InkComponent>* slots[] = {&blendModel.component1, &blendModel.component2,
                                                &blendModel.component3};
  *slots[slot - 1] = stored;
  // The first component that brings an ink list sets it for the blend; later ones do not replace
  // it.
  if (blendModel.inkList.empty() && component.inkList) blendModel.inkList = *component.inkList;
  blendModel.update();
  // Slot 2 sets entry 1 and slot 3 entry 2; slot 1 leaves the flags alone.
  if (slot != 1) curveSelectable[std::size_t(slot - 1)] = true;
  // The graph shows what the save writes: the blend, not the file just
  // loaded. Without a blend (channel counts differ) it keeps its picture.
  if (blendModel.blendedQuad) {
    if (slot == 1) graphInkList = component.inkList.value_or(std::vector<std::string>{});
    graphQuadCurve = *blendModel.blendedQuad;
  }
  saveButtonsEnabled = true;
}

bool CurveBlendingSession::clearComponent(int tag) {
  std::shared_ptr<VLN_InkComponent>* slots[] = {&blendModel.component1, &blendModel.component2,
                                                &blendModel.component3};
  if (tag < 1 || tag > 3) return false;
  slots[tag - 1]->reset();
  blendModel.update();
  // True means the tag was valid, even if the slot was already empty.
  return true;
}

void CurveBlendingSession::setAdditiveMode(bool additive) {
  const bool changed = blendModel.additiveMode != additive;
  blendModel.additiveMode = additive;
  if (changed) blendModel.update();
}

std::optional<double> CurveBlendingSession::typedFraction(const std::string& text) {
  const auto value = platform::parseDouble(platform::trim(text));
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. "45"
  // gives 0.45, and both 0 and 100 are accepted.
  if (!value || !(*value >= 0 && *value <= 100)) return std::nullopt;
  return *value / 100;
}

std::optional<CurveBlendingSession::QuadSave> CurveBlendingSession::quadSave() const {
  if (!blendModel.blendedQuad) return std::nullopt;
  auto file = blendModel.makeOutputQuadFile();
  // A file without inks counts as nothing to save.
  if (!file || file->inkList.empty()) return std::nullopt;
  return QuadSave{file, file->makeQuadText(*blendModel.blendedQuad)};
}

std::shared_ptr<InkComponentSaveManager> CurveBlendingSession::componentSave() const {
  // A component needs both curves and Lab values, where quadSave does with the curves alone.
  if (!blendModel.blendedQuad || blendModel.blendedQuad->empty() || !blendModel.blendedLab ||
      blendModel.blendedLab->empty())
    return nullptr;
  auto file = blendModel.makeOutputQuadFile();
  if (!file) return nullptr;
  file->outputQuadCurveArray = *blendModel.blendedQuad;
  file->fileName = componentSaveName;
  return std::make_shared<InkComponentSaveManager>(file, *blendModel.blendedLab);
}

}  // namespace app
