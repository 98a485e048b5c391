#pragma once
// The arithmetic of the curve editor window that needs no widgets: the black
// readout, the two forms of the limit fields and how a typed limit moves the
// band, the starter-curve notes, the checks on a loaded component and the
// component written back after editing.
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

using EditorCurves = std::vector<std::vector<double>>;

// The top black value as a fraction of 65535: the first channel's last value
// (0 for no channel or an empty one), or with matte black in the tenth
// channel the higher of the two.
double blackReadout(const EditorCurves& curves, bool isP700);

// A limit fraction (0 ... 1 of full ink) as the fields show it: ink percent,
// or the 0 ... 255 level on which 255 is no ink.
double limitFieldValue(double fraction, bool pigment);
// The typed number as a fraction of full ink; none for a value that is not
// finite.
std::optional<double> limitFractionFromField(double typed, bool pigment);

// The slider band after a typed limit: the fraction is held to 0 ... 1 and
// the other end kept. A band needs two input steps between its limits, low
// below high (the model cannot cut a curve to less); a limit that would
// leave fewer is refused with the reason, which names the other limit as
// its field shows it, and the band stays as it was.
struct LimitBand {
  double start = 0;
  double end = 1;
  bool operator==(const LimitBand&) const = default;
};
struct TypedLimit {
  LimitBand band;
  std::optional<std::string> refusal;
};
TypedLimit bandAfterTypedLimit(LimitBand band, bool lowField, double fraction, bool pigment,
                               const std::string& otherField);
// The reason alone, for a band with a newly typed end; none when it has its
// two steps.
std::optional<std::string> limitBandRefusal(LimitBand band, bool lowField, bool pigment,
                                            const std::string& otherField);

// The four notes lines of a saved starter curve.
std::string starterCurveNotes(const std::string& process, double readout, double totalInkBoost, bool boostAll,
                              double blackInkBoost);

// At least one channel, every channel 256 finite values.
bool isCompleteCurveSet(const std::optional<EditorCurves>& curves);

// The component saved after an edit: the loaded one's name, Lab values and
// notes (plus the edit line), the document's ink list (the component's when
// the document has none) and the curves rounded and held to 0 ... 65535.
VLN_InkComponent editedComponent(const VLN_InkComponent& loaded, const std::vector<std::string>& documentInkList,
                                 const EditorCurves& outputCurves);
// Its .vlnc text, pretty-printed JSON with the notes kept.
std::optional<std::string> componentFileText(const VLN_InkComponent& component);

}  // namespace app
