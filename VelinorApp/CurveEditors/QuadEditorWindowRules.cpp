/*
 * Converts limits between fractions of full ink and the numbers in the fields, and checks and
 * prepares curves for saving. A typed number passes through limitFractionFromField() and then
 * bandAfterTypedLimit(), which asks limitBandRefusal() whether the new band is wide enough. After
 * an edit, editedComponent() builds the component that componentFileText() turns into text. The
 * functions share no state and return their results, so a refused or failed step leaves the
 * caller's values alone.
 */
#include "VelinorApp/CurveEditors/QuadEditorWindowRules.hpp"

#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

double lastOf(const std::vector<double>& channel) { return channel.empty() ? 0.0 : channel.back(); }

}  // namespace

double blackReadout(const EditorCurves& curves, bool isP700) {
  if (curves.empty()) return 0;
  double top = lastOf(curves[0]);
  if (isP700 && curves.size() >= 10) top = std::max(top, lastOf(curves[9]));
  return top / 65535.0;
}

// The level form runs backwards: a fraction of 0.25 shows as 25 percent or as level 191.25, and
// full ink is level 0.
double limitFieldValue(double fraction, bool pigment) { return pigment ? fraction * 100 : (1 - fraction) * 255; }

std::optional<double> limitFractionFromField(double typed, bool pigment) {
  if (!std::isfinite(typed)) return std::nullopt;
  return pigment ? typed / 100 : 1 - typed / 255;
}

// The wording depends on whether the ends are in order and on the field's form; on the level scale
// "below" and "above" swap, since more ink is a lower number.
std::optional<std::string> limitBandRefusal(LimitBand band, bool lowField, bool pigment,
                                            const std::string& otherField) {
  // Both ends are truncated to whole steps before they are compared: 0.5 and 0.505 give 127 and
  // 128, one step apart, so that band is refused.
  if (static_cast<int>(band.end * 255) - static_cast<int>(band.start * 255) >= 2) return std::nullopt;
  // Limits the right way round but too close leave too few steps between.
  if (band.end > band.start) {
    if (pigment)
      return lowField ? "The low limit must be at least two input steps below the high limit, " + otherField + " %."
                      : "The high limit must be at least two input steps above the low limit, " + otherField + " %.";
    return lowField ? "As a level the low limit must be at least two levels above the high limit, " + otherField +
                          " (255 is paper white)."
                    : "As a level the high limit must be at least two levels below the low limit, " + otherField +
                          " (255 is paper white).";
  }
  if (pigment)
    return lowField ? "The low limit must be below the high limit, " + otherField + " %."
                    : "The high limit must be above the low limit, " + otherField + " %.";
  return lowField ? "As a level the low limit must be above the high limit, " + otherField + " (255 is paper white)."
                  : "As a level the high limit must be below the low limit, " + otherField + " (255 is paper white).";
}

TypedLimit bandAfterTypedLimit(LimitBand band, bool lowField, double fraction, bool pigment,
                               const std::string& otherField) {
  // A number that is not finite leaves the band as it was and gives no reason to show.
  if (!std::isfinite(fraction)) return {band, std::nullopt};
  // Works on a copy, so a refusal can return the untouched band. Clamping comes first: a typed 120
  // percent is judged as 1.0.
  LimitBand typed = band;
  (lowField ? typed.start : typed.end) = std::clamp(fraction, 0.0, 1.0);
  if (auto refusal = limitBandRefusal(typed, lowField, pigment, otherField)) return {band, std::move(refusal)};
  return {typed, std::nullopt};
}

std::string starterCurveNotes(const std::string& process, double readout, double totalInkBoost, bool boostAll,
                              double blackInkBoost) {
  return "Process: " + process + "\nBlocking Density: " + platform::formatC("%.2f", readout * 100) +
         "\nTotal Ink Load: " + platform::formatC("%.2f", totalInkBoost) + "\nBoost " +
         (boostAll ? "all ink channels:" : "black and yellow ink channels:") + " " +
         platform::formatC("%.2f", blackInkBoost);
}

// A missing or empty set fails too, so a caller may index the first channel and its 256 steps
// after a true result.
bool isCompleteCurveSet(const std::optional<EditorCurves>& curves) {
  if (!curves || curves->empty()) return false;
  for (const auto& channel : *curves) {
    if (channel.size() != 256) return false;
    for (double v : channel)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

VLN_InkComponent editedComponent(const VLN_InkComponent& loaded, const std::vector<std::string>& documentInkList,
                                 const EditorCurves& outputCurves) {
  VLN_InkComponent component(loaded.name);
  component.inkList = documentInkList.empty() ? loaded.inkList.value_or(std::vector<std::string>{}) : documentInkList;
  EditorCurves curves = outputCurves;
  // Rounds before clamping, so 65535.4 becomes 65535 and -3 becomes 0; NaN and infinities become
  // 0, because clamping would let a NaN through.
  for (auto& channel : curves)
    for (double& v : channel) v = std::isfinite(v) ? std::clamp(std::round(v), 0.0, 65535.0) : 0.0;
  component.curveArray = std::move(curves);
  // The measurements are carried over unchanged although the curves differ, which is why the notes
  // gain a line saying so.
  component.labArray = loaded.labArray.value_or(std::vector<shared::CIELab>{});
  const std::string editLine = "Edited in Curve Editor \u2014 Lab measurements predate these curve edits";
  component.notes = loaded.notes && !loaded.notes->empty() ? *loaded.notes + "\n" + editLine : editLine;
  return component;
}

std::optional<std::string> componentFileText(const VLN_InkComponent& component) {
  VLNInkComponent codable = component.asCodable();
  // The coded form leaves notes out; the edit line must reach the file.
  codable.notes = component.notes;
  // A failure while building or printing the JSON comes back as no text instead of an exception.
  try {
    return codable.toJSON().dump(2);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace app
