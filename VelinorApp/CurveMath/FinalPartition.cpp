/*
 * Carries balanced ink curves through a chain of stages: gamma adjustment, blend scaling, scaling
 * to the .quad range and placement in the printer's channels. Each stage stores its result in a
 * field and feeds the next. capture() copies the limits out of the settings and must run before
 * the chain, because the .quad scaling reads those copies. Placement happens only when both a
 * printer model and an ink list are present.
 */
#include "VelinorApp/CurveMath/FinalPartition.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/ScaledCurves.hpp"
#include "VelinorApp/CurveMath/v1SingleInkSlopePartition.hpp"

namespace app {

namespace {

// The number of output channels is the length of the matching marker list; models not named here
// get the eight-ink layout.
std::size_t channelCount(PrinterModelType model, const InkList& list) {
  using M = PrinterModelType;
  switch (model) {
    case M::P700:
    case M::P900: return list.inkListforPro10Ink.size();
    case M::P5000:
    case M::P7000:
    case M::P9000:
    case M::x900: return list.inkListfor10Ink.size();
    case M::x600: return list.inkListfor7Ink.size();
    case M::R1800:
    case M::R1900: return list.inkListforR1800.size();
    case M::SP1400:
    case M::SP1430:
    case M::P400: return list.inkListfor6Ink.size();
    default: return list.inkListfor8Ink.size();
  }
}

}  // namespace

FinalPartition::FinalPartition(Curves balanced, Settings settings, std::optional<PrinterModelType> model,
                               std::optional<InkList> list)
    : printerModel(model), inkList(std::move(list)), inkSettings(std::move(settings)),
      balancedPartitions(std::move(balanced)) {
  // The first pass runs with gamma and blendPercent at their defaults of 1, so a caller that
  // changes either one must call update() again.
  capture();
  update();
}

void FinalPartition::update(Curves balanced, Settings settings, std::optional<PrinterModelType> model,
                            std::optional<InkList> list) {
  inkSettings = std::move(settings);
  // capture() reads inkSettings, so the new settings have to be in place first.
  capture();
  printerModel = model;
  inkList = std::move(list);
  balancedPartitions = std::move(balanced);
  update();
}

// The three lists are rebuilt with one entry per setting. A null setting still gets an entry (100,
// "Black", 100), which keeps the indexes in step with inkSettings.
void FinalPartition::capture() {
  inkLimits.clear();
  inkNames.clear();
  grayValues.clear();
  for (const auto& setting : inkSettings) {
    inkLimits.push_back(setting ? setting->limit : 100);
    inkNames.push_back(setting && setting->inkName ? *setting->inkName : "Black");
    grayValues.push_back(setting ? setting->crossOverValue : 100);
  }
}

void FinalPartition::update() {
  if (!balancedPartitions) return;
  QuadGammaAdjustD adjustment(*balancedPartitions, gamma);
  adjustment.dn = false;
  adjustment.ramp = linearRamp(256, 0, 1);
  adjustment.apply();
  if (!adjustment.output) return;
  finalCurve = scaledCurves(*adjustment.output, blendPercent);
  quadScaleCurves = makeQuadScaleCurves(*finalCurve);
  if (printerModel && inkList && quadScaleCurves)
    positionedQuadArray = positionCurves(*quadScaleCurves, *printerModel, *inkList);
}

std::optional<FinalPartition::Curves> FinalPartition::makeQuadScaleCurves(const Curves& curves) const {
  const std::size_t n = curves.size();
  if (inkSettings.size() < n || inkLimits.size() < n) return std::nullopt;
  Curves result;
  for (std::size_t i = 0; i < n; ++i) {
    // Lightest first: curve i belongs to the setting counted from the end.
    const std::size_t s = inkSettings.size() - 1 - i;
    const std::size_t l = inkLimits.size() - 1 - i;
    const double crossOver = inkSettings[s] ? inkSettings[s]->crossOverValue : 100;
    // With limit 50 and cross-over value 100 the factor is 0.5 * 655.35 = 327.675, so a curve
    // value of 100 becomes 32767.5.
    const double factor = inkLimits[l] / crossOver * 655.35;
    std::vector<double> curve = curves[i];
    for (double& v : curve) v = clippedToQuadRange(v * factor);
    result.push_back(std::move(curve));
  }
  return result;
}

FinalPartition::Curves FinalPartition::positionCurves(const Curves& quadCurves, PrinterModelType model,
                                                      const InkList& list) const {
  const std::size_t channels = channelCount(model, list);
  Curves positioned(channels, std::vector<double>(256, 0.0));
  // Darkest first again, in settings order.
  Curves darkestFirst(quadCurves.rbegin(), quadCurves.rend());
  for (std::size_t i = 0; i < inkSettings.size() && i < darkestFirst.size(); ++i) {
    // A missing setting or name becomes an empty string, which has no channel, so that ink is not
    // placed.
    const std::string name = inkSettings[i] && inkSettings[i]->inkName ? *inkSettings[i]->inkName : "";
    const int index = inkChannelIndex(name, model);
    // The bounds check matters because the index comes from a ten-channel layout: "Green" gives 9,
    // which a printer with eight channels does not have. When two inks share an index, the later
    // one replaces the earlier.
    if (index >= 0 && static_cast<std::size_t>(index) < channels) positioned[static_cast<std::size_t>(index)] = darkestFirst[i];
  }
  return positioned;
}

}  // namespace app
