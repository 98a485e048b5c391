#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/AutoCrossOverCalculation.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/CurveMath/InkLimits.hpp"
#include "VelinorApp/CurveMath/Interpolate.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "VelinorApp/CurveMath/PositiveCorrectionCurve.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/v1FinalPartition.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"
#include "VelinorApp/Linearization/InkChannelClassifier.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace app {

namespace {

using Curves = v2CustomCurveCreationManager::Curves;
using Channel = v2CustomCurveCreationManager::Channel;
using Channels = v2CustomCurveCreationManager::Channels;

Channels activeOf(const Channels& channels) {
  Channels active;
  for (const auto& channel : channels)
    if (channel && channel->limit > 0) active.push_back(channel);
  return active;
}

// The widest densityRange; the first one on a tie. Null for none.
Channel widestOf(const Channels& channels) {
  Channel widest;
  for (const auto& channel : channels)
    if (channel && (!widest || channel->densityRange > widest->densityRange)) widest = channel;
  return widest;
}

Channel widestOf(const std::map<std::size_t, Channel>& placed) {
  Channels channels;
  for (const auto& [slot, channel] : placed) channels.push_back(channel);
  return widestOf(channels);
}

double density(double lightness) { return shared::CIELab::logD(shared::CIELab::fromL(lightness)).value_or(0); }

// L* of a channel's measured ramp at an ink amount of 0 … 1, linearly between
// readings. The ramp is the strip resampled at k / count of its length (no
// ink first), so it stops one sample short of full ink; its last segment
// carries on to there.
double rampLightness(const std::vector<shared::CIELab>& ramp, double amount) {
  const double count = static_cast<double>(ramp.size());
  const double at = std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) * count : 0.0;
  const auto k = std::min(static_cast<std::size_t>(at), ramp.size() - 2);
  return ramp[k].L + (ramp[k + 1].L - ramp[k].L) * (at - static_cast<double>(k));
}

// The optical density an ink lays down on its own, counted from its ramp's
// no-ink reading, from no ink to its limit: never less at more ink (a reading
// that turns back counts as the darkest before it). Not usable for an ink
// that lightens the print (a strip read through a negative from full ink):
// its ramp ends short of the paper it reaches, so its amounts are shared as
// tones and the re-timing alone follows its print.
class InkDensity {
 public:
  explicit InkDensity(const v2InkChannelSettings& channel) {
    const auto& ramp = channel.measurements;
    if (ramp.size() < 2 || !(channel.limit > 0)) return;
    const double top = std::min(channel.limit, 100.0) / 100;
    const double count = static_cast<double>(ramp.size());
    const double unprinted = density(ramp.front().L);
    if (!(density(ramp.back().L) > unprinted)) return;
    double reached = 0;
    for (std::size_t k = 0; k <= ramp.size(); ++k) {
      const double amount = std::min(static_cast<double>(k) / count, top);
      const double d = density(rampLightness(ramp, amount)) - unprinted;
      if (std::isfinite(d)) reached = std::max(reached, d);
      amounts_.push_back(amount);
      densities_.push_back(reached);
      if (amount >= top) break;
    }
  }
  bool usable() const { return densities_.size() >= 2 && maximum() > 0; }
  double maximum() const { return densities_.empty() ? 0 : densities_.back(); }
  // The least ink (0 … 1 of full ink) that lays down density d; the limit
  // for a density beyond the ink's reach.
  double amountFor(double d) const {
    if (!(d > 0)) return 0;
    for (std::size_t k = 1; k < densities_.size(); ++k) {
      if (densities_[k] < d) continue;
      const double span = densities_[k] - densities_[k - 1];
      const double part = span > 0 ? (d - densities_[k - 1]) / span : 0;
      return amounts_[k - 1] + (amounts_[k] - amounts_[k - 1]) * part;
    }
    return amounts_.back();
  }

 private:
  std::vector<double> amounts_, densities_;
};

Curves resampledTo256(const Curves& curves) {
  Curves out;
  out.reserve(curves.size());
  for (const auto& curve : curves) {
    if (curve.size() < 2) {
      out.push_back(std::vector<double>(256, curve.empty() ? 0.0 : curve.front()));
      continue;
    }
    const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(curve.size()), 0, 1));
    out.push_back(FWInterpolateD::resample(xs, curve, 1.0 / 256, "Spline"));
  }
  return out;
}

}  // namespace

void easeHandOvers(Curves& shares) {
  // Inks that overlap print less than their densities' sum, the more so the
  // nearer alike their densities are. While the darker ink of a hand-over
  // has hardly begun, each bit of the lighter ink withdrawn must come back
  // as darker ink of more than its density, or the print steps back: the
  // lighter ink gives way at most a pace of the darker's rise, from
  // handOverSlowest while the darker is thin (r, its share over the
  // lighter's) up to handOverFastest. Once the darker has built up it
  // clears what it still holds over its last scheduled share steadily by
  // the last step, rather than in a rush.
  constexpr double handOverSlowest = 0.3, handOverFastest = 0.8;
  const auto pace = [&](double r) { return std::min(handOverFastest, handOverSlowest + r); };
  for (std::size_t lighter = 0; lighter + 1 < shares.size(); ++lighter) {
    auto& light = shares[lighter];
    auto& dark = shares[lighter + 1];
    const std::size_t n = std::min(light.size(), dark.size());
    if (n < 2) continue;
    const std::vector<double> schedule = light;
    for (std::size_t j = 1; j < n; ++j) {
      const double pair = schedule[j] + dark[j];
      const double rise = pair - (light[j - 1] + dark[j - 1]);
      const double wanted = light[j - 1] - schedule[j];
      if (!(wanted > 0) || !(rise >= 0)) {
        light[j] = std::min(schedule[j], pair);
      } else {
        const double r = dark[j - 1] / std::max(light[j - 1], 1e-9);
        const double g = pace(r);
        const double steady = std::min(r, 1.0) * (light[j - 1] - schedule[n - 1]) / static_cast<double>(n - j);
        light[j] = light[j - 1] - std::min(wanted, std::max(g * rise / (1 - g), steady));
      }
      light[j] = std::clamp(light[j], 0.0, pair);
      dark[j] = pair - light[j];
    }
  }
}

std::vector<double> printedLightness(const Curves& curves, const Channels& channels,
                                     std::optional<PrinterModelType> printerModel) {
  if (!printerModel || curves.empty()) return {};
  // The channel each slot holds, as FinalPartition placed them (a later ink
  // of the same slot replaces an earlier one).
  std::map<std::size_t, Channel> placed;
  for (const auto& channel : activeOf(channels)) {
    const int slot = inkChannelIndex(channel->inkName.value_or(""), *printerModel);
    if (slot >= 0 && static_cast<std::size_t>(slot) < curves.size() && channel->measurements.size() >= 2)
      placed[static_cast<std::size_t>(slot)] = channel;
  }
  if (placed.empty()) return {};
  // No print is lighter than the lightest reading of its inks (the paper).
  double paperDensity = std::numeric_limits<double>::infinity();
  for (const auto& [slot, channel] : placed)
    for (const auto& lab : channel->measurements) paperDensity = std::min(paperDensity, density(lab.L));
  const Channel reference = widestOf(placed);
  const double unprinted = density(reference->measurements.front().L);
  const std::size_t n = curves.front().size();
  std::vector<double> lightness;
  lightness.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    // The optical density each ink's own ramp gives its amount, counted from
    // that ramp's no-ink reading; the inks' densities add.
    double total = unprinted;
    for (const auto& [slot, channel] : placed) {
      const double amount = j < curves[slot].size() ? curves[slot][j] / 65535 : 0;
      total += density(rampLightness(channel->measurements, amount)) - density(channel->measurements.front().L);
    }
    lightness.push_back(shared::convertDensityToLab(std::isfinite(total) ? std::max(total, paperDensity) : unprinted));
  }
  return lightness;
}

Curves linearize(const Curves& curves, const Channels& channels, std::optional<PrinterModelType> printerModel) {
  const Channel reference = widestOf(activeOf(channels));
  if (!reference || !reference->limitedMeasurements) return curves;
  PositiveCorrectionCurve correction;
  correction.measuredDensities = reference->limitedMeasurements->outputLimitedLabL;
  // What the curves print, when their inks can be found in the printer's
  // channels; otherwise the reference ramp as if the curves were straight.
  std::vector<double> response = printedLightness(curves, channels, printerModel);
  correction.densitiesToCorrect = response.empty() ? correction.interpolatedDensities() : std::move(response);
  if (correction.densitiesToCorrect.size() < 2) return curves;
  correction.finalTargetArray =
      linearRamp(static_cast<long>(correction.densitiesToCorrect.size()), correction.densitiesToCorrect.front(),
                 correction.densitiesToCorrect.back());
  const std::vector<double> positions = correction.buildCorrection();
  // Without a correction every step would read as empty.
  if (positions.empty()) return curves;
  v2BinaryLinearization linearization;
  linearization.stepIndexForLin = 1;
  linearization.inputValuesToLinearize = curves;
  linearization.targetValues = positions;
  const std::size_t n = curves.empty() ? 256 : curves.front().size();
  linearization.lookupTableIndices = linearRamp(static_cast<long>(n), 0, 100);
  linearization.forDN = false;
  Curves out = linearization.linearize(curves);
  return out.empty() ? curves : out;
}

Curves gammaAdjusted(const Curves& curves, double gamma, bool isDN) {
  QuadGammaAdjustD adjustment(curves, gamma);
  adjustment.ramp = linearRamp(256, 0, 1);
  adjustment.dn = isDN;
  adjustment.apply();
  return adjustment.output.value_or(curves);
}

Curves straightRamps(const Curves& curves, double limit) {
  Curves out = curves;
  for (auto& curve : out) {
    if (curve.size() < 2 || !(*std::max_element(curve.begin(), curve.end()) > 0)) continue;
    const double top = limit / 100 * 65535;
    for (std::size_t j = 0; j < curve.size(); ++j)
      curve[j] = static_cast<double>(j) / static_cast<double>(curve.size() - 1) * top;
  }
  return out;
}

Curves finishTonerCurves(const Curves& curves, const Channels& channels, double tonerGamma, bool isDN,
                         std::optional<PrinterModelType> printerModel) {
  const Channel reference = widestOf(activeOf(channels));
  if (reference && reference->inkName && reference->inkName->find("Yellow") != std::string::npos &&
      InkChannelClassifier::isYellowStrip(*reference))
    return straightRamps(curves, reference->limit);
  return gammaAdjusted(linearize(curves, channels, printerModel), tonerGamma, isDN);
}

void addWeighted(const std::optional<FinalPartition>& partition, std::optional<Curves>& result, double weight) {
  if (!partition || !partition->positionedQuadArray || partition->positionedQuadArray->empty()) return;
  const Curves& curves = *partition->positionedQuadArray;
  if (!result) {
    Curves scaledCurves;
    for (const auto& curve : curves) scaledCurves.push_back(scaled(curve, weight));
    result = std::move(scaledCurves);
    return;
  }
  for (std::size_t i = 0; i < std::min(curves.size(), result->size()); ++i) {
    auto& target = (*result)[i];
    for (std::size_t j = 0; j < std::min(target.size(), curves[i].size()); ++j)
      target[j] = curves[i][j] * weight + target[j];
  }
}

std::set<std::size_t> usedChannelSlots(const std::optional<FinalPartition>& partition) {
  std::set<std::size_t> slots;
  if (!partition || !partition->positionedQuadArray) return slots;
  const Curves& curves = *partition->positionedQuadArray;
  for (std::size_t i = 0; i < curves.size(); ++i)
    if (std::any_of(curves[i].begin(), curves[i].end(), [](double v) { return v != 0; })) slots.insert(i);
  return slots;
}

std::vector<shared::CIELab> componentLabRamp(const Channels& roleList) {
  std::vector<shared::CIELab> lab(21, shared::CIELab(0, 0, 0));
  const Channel widest = widestOf(roleList);
  if (!widest || widest->measurements.empty()) return lab;
  const auto columns = labColumns(widest->measurements);
  std::array<std::vector<double>, 3> resampled;
  for (std::size_t c = 0; c < 3; ++c) {
    Interpolate interpolate;
    interpolate.outputN = 21;
    interpolate.interpolate(ramp(static_cast<long>(columns[c].size()), 0, 1), columns[c], 0);
    resampled[c] = interpolate.outputArray;
  }
  const auto joined = labTriples(resampled);
  return joined.size() == 21 ? joined : lab;
}

void v2CustomCurveCreationManager::runPipelineAsync() {
  queue_.async([this] { makeInitialPartitions(); });
}

v2CustomCurveCreationManager::PipelineResult v2CustomCurveCreationManager::v1Pipeline(const Channels& list) {
  return queue_.sync([&]() -> PipelineResult {
    Channels sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Channel& x, const Channel& y) {
      return x && y && x->densityRange > y->densityRange;
    });
    const Channels active = activeOf(sorted);
    if (active.empty()) return {};
    auto limits = std::make_shared<InkLimits>(std::vector<shared::CIELab>{});
    for (const auto& channel : active) limits->limitedInks.push_back(channel->limitedMeasurements);
    const AutoCrossOverCalculation crossOvers(limits);
    for (std::size_t i = 0; i < active.size() && i < crossOvers.crossOverPoints.size(); ++i)
      active[i]->crossOverValue = crossOvers.crossOverPoints[i];

    // The tone scale is the darkest ink's optical density, and each ink
    // peaks where its own reaches its limit: inks' densities add, so shares
    // of density that sum to the tone print it, whatever shape each ink's
    // ramp has. Light inks are no dilutions of the black.
    std::vector<InkDensity> inks;
    for (const auto& channel : active) inks.emplace_back(*channel);
    const bool byDensity = std::all_of(inks.begin(), inks.end(), [](const InkDensity& ink) { return ink.usable(); });
    std::vector<double> grayValues = crossOvers.crossOverPoints;
    if (byDensity) {
      grayValues.assign(active.size(), 100);
      for (std::size_t i = 1; i < active.size(); ++i)
        grayValues[i] = std::min(std::max(100 * inks[i].maximum() / inks[0].maximum(), 0.01), grayValues[i - 1] * 0.999);
    }

    v1FinalPartition partition;
    partition.useHermite = usePartitionHermite;
    partition.isDN = isDN();
    partition.grayValueArray = grayValues;
    partition.overlaps.clear();
    partition.endingOverlaps.clear();
    for (const auto& channel : active) {
      partition.overlaps.push_back(channel->startingOverlap);
      partition.endingOverlaps.push_back(channel->endingOverlap);
    }
    partition.update();
    if (partition.balancedPartitionedQuadCurves.empty()) return {};
    Curves curves = resampledTo256(partition.balancedPartitionedQuadCurves);
    if (byDensity) {
      // Each ink's share of density becomes the amount of that ink which lays
      // it down, written so that FinalPartition's scaling (limit over
      // cross-over) lands on that amount. The tone the shares reach at the
      // last step stands for the darkest ink's full density, so the ramp ends
      // at its limit.
      double reach = 0;
      for (const auto& curve : curves) reach += curve.empty() ? 0 : curve.back();
      const double perTone = inks[0].maximum() / (reach > 0 ? reach : 100);
      for (auto& curve : curves)
        for (double& v : curve) v *= perTone;
      easeHandOvers(curves);
      for (std::size_t i = 0; i < curves.size() && i < active.size(); ++i) {
        const std::size_t ink = active.size() - 1 - i;
        const double crossOver = active[ink]->crossOverValue, limit = active[ink]->limit;
        if (!(crossOver > 0) || !std::isfinite(crossOver)) continue;
        for (double& v : curves[i]) v = inks[ink].amountFor(v) * 100 * crossOver / limit;
      }
    }
    return {curves, active};
  });
}

void v2CustomCurveCreationManager::makeInitialPartitions() {
  queue_.sync([&] {
    updateInkListForPrinterModel();
    struct Role {
      Channels* list;
      std::optional<FinalPartition>* partition;
      bool gray;
    };
    const Role roles[] = {{&grayCurve1InkChannelSettings, &grayCurve1Partition, true},
                          {&grayCurve2InkChannelSettings, &grayCurve2Partition, true},
                          {&tonerCurve1InkChannelSettings, &tonerCurve1Partition, false},
                          {&tonerCurve2InkChannelSettings, &tonerCurve2Partition, false},
                          {&tonerCurve3InkChannelSettings, &tonerCurve3Partition, false}};
    for (const Role& role : roles) {
      auto& partition = *role.partition;
      if (role.list->empty()) {
        partition.reset();
        continue;
      }
      auto result = v1Pipeline(*role.list);
      if (!result.curves) {
        partition.reset();
        continue;
      }
      if (!partition) {
        partition.emplace(*result.curves, result.activeChannels, printerModel, inkList);
      } else {
        partition->update(*result.curves, result.activeChannels, printerModel, inkList);
      }
      if (!partition->positionedQuadArray) continue;
      partition->positionedQuadArray =
          role.gray ? gammaAdjusted(linearize(*partition->positionedQuadArray, result.activeChannels, printerModel),
                                    dotGainGamma, isDN())
                    : finishTonerCurves(*partition->positionedQuadArray, result.activeChannels, tonerGamma, isDN(),
                                        printerModel);
    }
    finalOutputQuad = makeFinalQuad();
    if (auto window = delegate.lock()) window->showQuadCurves(finalOutputQuad.value_or(Curves{}));
  });
}

std::optional<Curves> v2CustomCurveCreationManager::makeFinalQuad() {
  return queue_.sync([&] {
    std::set<std::size_t> shared;
    if (isDN()) {
      const auto first = usedChannelSlots(grayCurve1Partition);
      const auto second = usedChannelSlots(grayCurve2Partition);
      std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                            std::inserter(shared, shared.begin()));
    }
    std::optional<Curves> result;
    addWeighted(grayCurve1Partition, result, curve1Percent);
    addWeighted(grayCurve2Partition, result, curve2Percent);
    const double grayWeights = curve1Percent + curve2Percent;
    if (!shared.empty() && result && grayWeights > 0)
      for (std::size_t slot : shared)
        if (slot < result->size()) (*result)[slot] = scaled((*result)[slot], 1 / grayWeights);
    addWeighted(tonerCurve1Partition, result, toner1Percent);
    addWeighted(tonerCurve2Partition, result, toner2Percent);
    addWeighted(tonerCurve3Partition, result, toner3Percent);
    // Curves that share a slot (two gray curves' blacks in positive work, a
    // gray ink named like a toner) never ask for more than a .quad value
    // holds.
    if (result)
      for (auto& curve : *result)
        for (double& v : curve) v = clippedToQuadRange(v);
    return result;
  });
}

std::vector<v2CustomCurveCreationManager::NamedPartitionCurve> v2CustomCurveCreationManager::namedPartitionCurves() {
  return queue_.sync([&] {
    std::vector<NamedPartitionCurve> named;
    const std::tuple<const char*, const std::optional<FinalPartition>*, const Channels*> roles[] = {
        {"Gray_Curve_1", &grayCurve1Partition, &grayCurve1InkChannelSettings},
        {"Gray_Curve_2", &grayCurve2Partition, &grayCurve2InkChannelSettings},
        {"Toner_Curve_1", &tonerCurve1Partition, &tonerCurve1InkChannelSettings},
        {"Toner_Curve_2", &tonerCurve2Partition, &tonerCurve2InkChannelSettings},
        {"Toner_Curve_3", &tonerCurve3Partition, &tonerCurve3InkChannelSettings}};
    for (const auto& [name, partition, list] : roles)
      if (*partition && (*partition)->positionedQuadArray && !(*partition)->positionedQuadArray->empty())
        named.push_back({name, *(*partition)->positionedQuadArray, *list});
    return named;
  });
}

std::optional<VLN_Profile> v2CustomCurveCreationManager::makeInkProfile() {
  return queue_.sync([&]() -> std::optional<VLN_Profile> {
    const auto named = namedPartitionCurves();
    if (named.empty()) return std::nullopt;
    VLN_Profile profile;
    for (const auto& curve : named) {
      auto component = std::make_shared<VLN_InkComponent>(curve.name);
      component->inkList = inkList.currentInkNameList;
      component->labArray = componentLabRamp(curve.roleList);
      component->curveArray = curve.curves;
      profile.inkComponents.push_back(component);
      profile.componentCount += 1;
    }
    profile.profileName = "CustomCurve";
    profile.inkList = inkList.currentInkNameList;
    profile.printerModelCode = profile.inkCount();
    return profile;
  });
}

}  // namespace app
