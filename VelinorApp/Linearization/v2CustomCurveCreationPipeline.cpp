#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/AutoCrossOverCalculation.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/CurveMath/InkLimits.hpp"
#include "VelinorApp/CurveMath/IsotonicFit.hpp"
#include "VelinorApp/CurveMath/Interpolate.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "VelinorApp/CurveMath/PositiveCorrectionCurve.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/v1FinalPartition.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"
#include "VelinorApp/Linearization/InkChannelClassifier.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>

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
// no-ink reading, from no ink to its limit: never less at more ink. Readings
// that turn back are pooled with their neighbours into their mean, and the
// density runs straight from pool to pool, so that a noisy stretch of ramp
// neither stands flat (an ink withdrawn across it would lose its density
// all at once) nor lifts the ink to its darkest reading. Not usable for an
// ink that lightens the print (a strip read through a negative from full
// ink): its ramp ends short of the paper it reaches, so its amounts are
// shared as tones and the re-timing alone follows its print.
class InkDensity {
 public:
  explicit InkDensity(const v2InkChannelSettings& channel) {
    const auto& ramp = channel.measurements;
    if (ramp.size() < 2 || !(channel.limit > 0)) return;
    const double top = std::min(channel.limit, 100.0) / 100;
    const double count = static_cast<double>(ramp.size());
    const double unprinted = density(ramp.front().L);
    if (!(density(ramp.back().L) > unprinted)) return;
    std::vector<double> at, read;
    for (std::size_t k = 0; k <= ramp.size(); ++k) {
      const double amount = std::min(static_cast<double>(k) / count, top);
      const double d = k == 0 ? 0 : density(rampLightness(ramp, amount)) - unprinted;
      if (std::isfinite(d)) at.push_back(amount), read.push_back(d);
      if (amount >= top) break;
    }
    // No ink lays down nothing; each run the fit pooled stands at its
    // middle, the last at the limit. Runs no darker than the paper are left
    // out, so that the least share already takes some ink and a share
    // withdrawn to nothing never drops a stretch of ink at once.
    const std::vector<double> fitted = isotonicFit(read, true);
    amounts_.push_back(0);
    densities_.push_back(0);
    for (std::size_t first = 0, last = 0; first < fitted.size(); first = ++last) {
      while (last + 1 < fitted.size() && fitted[last + 1] == fitted[first]) ++last;
      if (!(fitted[first] > 0)) continue;
      amounts_.push_back(last + 1 == fitted.size() ? at[last] : (at[first] + at[last]) / 2);
      densities_.push_back(fitted[first]);
    }
  }
  bool usable() const { return densities_.size() >= 2 && maximum() > 0; }
  double maximum() const { return densities_.empty() ? 0 : densities_.back(); }
  // The density at an amount of ink, straight between pools.
  double densityAt(double amount) const {
    if (densities_.empty() || !(amount > 0)) return 0;
    for (std::size_t k = 1; k < amounts_.size(); ++k) {
      if (amounts_[k] < amount) continue;
      const double span = amounts_[k] - amounts_[k - 1];
      return densities_[k - 1] + (densities_[k] - densities_[k - 1]) * (span > 0 ? (amount - amounts_[k - 1]) / span : 1);
    }
    return densities_.back();
  }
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

// Ways inks that overlap may print, beyond the densities adding that the
// shares are built for: each ink covers part of what another already
// darkened (a power sum), or one ink layer saturates as a whole. Each is a
// little harsher than ordinary inks, so that a hand-over that holds under
// them holds under the inks a printer really has.
constexpr double overlapPower = 1.5, layerDensity = 2.4;
// A held-back ink catches up no faster than this many times the step's rise.
constexpr double catchUpPace = 3;
// How far a ramp's slope may be misread, in a reading's density noise per
// twentieth of full ink (the target's step), and the stretch of ink either
// side of a move whose slope it has at least.
constexpr double misreadSlope = 12, misreadSpan = 0.1;
// The most each step may print lighter under an overlap rule, as a share of
// how much darker it prints when densities add.
constexpr double largestAllowance = 0.3;

double lightnessOf(double density) { return shared::convertDensityToLab(density); }

// L* of the shares printed on the paper when densities add and under each
// overlap rule.
std::array<double, 3> printedUnderEachRule(const std::vector<double>& d, double paper) {
  double sum = 0, powers = 0, unsaturated = 0;
  for (const double v : d) {
    const double x = std::max(v, 0.0);
    sum += x;
    powers += std::pow(x, overlapPower);
    unsaturated += -layerDensity * std::log1p(-std::min(x, layerDensity * 0.999) / layerDensity);
  }
  return {lightnessOf(paper + sum), lightnessOf(paper + std::pow(powers, 1 / overlapPower)),
          lightnessOf(paper + layerDensity * -std::expm1(-unsaturated / layerDensity))};
}

double sumOf(const std::vector<double>& d) {
  double sum = 0;
  for (const double v : d) sum += v;
  return sum;
}

// The shares of one step moved from `from` (the eased shares one step
// before) towards the scheduled ones by `toward` of the way, at the
// scheduled total: at 0 no ink has less than before (the total's rise goes
// to the inks the schedule raises), at 1 the schedule.
class StepMove {
 public:
  StepMove(const std::vector<double>& from, const std::vector<double>& scheduled)
      : scheduled_(scheduled), held_(from) {
    const double rise = sumOf(scheduled) - sumOf(from);
    double raised = 0;
    for (std::size_t i = 0; i < from.size(); ++i) raised += std::max(scheduled[i] - from[i], 0.0);
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (rise >= 0)
        held_[i] += raised > 0 ? rise * std::max(scheduled[i] - from[i], 0.0) / raised : 0;
      else
        held_[i] *= sumOf(from) > 0 ? sumOf(scheduled) / sumOf(from) : 0;
    }
  }
  std::vector<double> at(double toward) const {
    std::vector<double> d(held_.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = held_[i] + (scheduled_[i] - held_[i]) * toward;
    return d;
  }

 private:
  const std::vector<double>& scheduled_;
  std::vector<double> held_;
};

// How far an ink's ramp may be misread over a move between two shares, in
// a file read with noise: the ramp's slope is known only to about the noise
// of a reading there, and a stretch that noise left nearly flat (or steep)
// lays down about what the ramp does over the readings either side of it.
struct Misreading {
  const std::vector<InkShareRamp>& ramps;
  double noise;  // L*, one reading
  // How much more density an ink withdrawn from share `from` to `to` may
  // take with it than its ramp says.
  double beyond(std::size_t i, double from, double to, double paper) const {
    const auto s = stretch(i, to, from, paper);
    return s ? std::max({s->noisy, s->around - (from - to), 0.0}) : 0;
  }
  // How much less density an ink raised from share `from` to `to` may lay
  // down than its ramp says; never more than the rise itself.
  double shortOf(std::size_t i, double from, double to, double paper) const {
    const auto s = stretch(i, from, to, paper);
    return s ? std::min(to - from, std::max({s->noisy, (to - from) - s->around, 0.0})) : 0;
  }

 private:
  struct Stretch {
    double noisy = 0;   // the density a reading's noise may hide over the move
    double around = 0;  // the density over the move at the ramp's slope either side
  };
  std::optional<Stretch> stretch(std::size_t i, double low, double high, double paper) const {
    if (!(noise > 0) || i >= ramps.size() || !(high > low)) return std::nullopt;
    const double upper = ramps[i].amountFor(high), lower = ramps[i].amountFor(low);
    if (!(upper > lower)) return std::nullopt;
    // dL*/dD = ln 10 · (L* + 16) / 3 above the darkest shadows.
    const double densityNoise = noise * 3 / (std::log(10.0) * (lightnessOf(paper + (low + high) / 2) + 16));
    const double a = std::max(lower - misreadSpan, 0.0), b = std::min(upper + misreadSpan, 1.0);
    return Stretch{misreadSlope * densityNoise * (upper - lower),
                   (ramps[i].densityAt(b) - ramps[i].densityAt(a)) / (b - a) * (upper - lower)};
  }
};

// Eases the schedule step by step when each step may print lighter under an
// overlap rule by at most `allowance` of how much darker it prints when
// densities add; the last step follows the schedule. Returns how far the
// last step goes past that allowance (0 when it keeps within it).
double easedWithin(const Curves& scheduled, double allowance, double paper, const Misreading& misreading,
                   Curves* eased) {
  const std::size_t inks = scheduled.size(), n = scheduled.front().size();
  std::vector<double> state(inks), wanted(inks);
  for (std::size_t i = 0; i < inks; ++i) state[i] = scheduled[i][0];
  double overshoot = 0;
  for (std::size_t j = 1; j < n; ++j) {
    for (std::size_t i = 0; i < inks; ++i) wanted[i] = scheduled[i][j];
    const StepMove move(state, wanted);
    const auto before = printedUnderEachRule(state, paper);
    const double darkening = std::max(lightnessOf(paper + sumOf(state)) - lightnessOf(paper + sumOf(wanted)), 0.0);
    const double lightest = allowance * darkening + 1e-9;
    const auto lighterBy = [&](double toward) {
      std::vector<double> after = move.at(toward);
      if (toward > 0) {
        for (std::size_t i = 0; i < inks; ++i) after[i] -= misreading.beyond(i, state[i], after[i], paper);
        // The last steps rest on the darkest ink, whose shoulder may read as
        // darkening where noise alone made it so: what it is raised by
        // counts short by as much as its ramp may have been misread.
        after[inks - 1] -= misreading.shortOf(inks - 1, state[inks - 1], after[inks - 1], paper);
      }
      const auto printed = printedUnderEachRule(after, paper);
      double lighter = -std::numeric_limits<double>::infinity();
      for (std::size_t r = 0; r < printed.size(); ++r) lighter = std::max(lighter, printed[r] - before[r]);
      return lighter - lightest;
    };
    // An ink held back does not catch up in a rush once the rules let it:
    // what it holds over the schedule goes no faster than the schedule's own
    // pace or catchUpPace times the step's rise, unless the steps left need it.
    double withdrawn = 0, due = 0;
    for (std::size_t i = 0; i < inks; ++i) {
      withdrawn += std::max(state[i] - wanted[i], 0.0);
      due += std::max(scheduled[i][j - 1] - wanted[i], 0.0);
    }
    const double pace = std::max({catchUpPace * std::max(sumOf(wanted) - sumOf(state), 0.0), due,
                                  withdrawn / static_cast<double>(n - j)});
    double toward = withdrawn > pace ? pace / withdrawn : 1;
    constexpr int parts = 16;
    if (j + 1 == n) {
      for (int k = 1; k <= parts; ++k) overshoot = std::max(overshoot, lighterBy(double(k) / parts));
    } else if (lighterBy(toward) > 0) {
      // The furthest move whose every part keeps within the allowance: a
      // step that skipped across a dip would print it between two steps.
      double good = 0, bad = toward;
      for (int k = 1; k <= parts; ++k) {
        if (lighterBy(toward * k / parts) > 0) {
          bad = toward * k / parts;
          break;
        }
        good = toward * k / parts;
      }
      for (int k = 0; k < 20; ++k) (lighterBy((good + bad) / 2) > 0 ? bad : good) = (good + bad) / 2;
      toward = good;
    }
    state = move.at(toward);
    if (eased)
      for (std::size_t i = 0; i < inks; ++i) (*eased)[i][j] = state[i];
  }
  return overshoot;
}

}  // namespace

void easeHandOvers(Curves& shares, double paperDensity, const std::vector<InkShareRamp>& ramps, double readingNoise) {
  // Inks that overlap print less than their densities' sum, the more so the
  // nearer alike their densities are: while a darker ink has hardly begun,
  // a lighter one withdrawn as scheduled comes back as less darkening than
  // it took, and the print steps back. Each step moves towards the schedule
  // only as far as the print stays as dark under the overlap rules, an ink
  // withdrawn counted with the density its ramp may have been misread by.
  // Where some lightening cannot be avoided (a lighter ink almost as dark as
  // the black), the least share of each step's darkening that brings the
  // hand-over to the last step's schedule is allowed, up to
  // largestAllowance; past that the last step takes the rest.
  if (shares.size() < 2) return;
  const std::size_t n = shares.front().size();
  if (n < 2 || std::any_of(shares.begin(), shares.end(), [n](const auto& c) { return c.size() != n; })) return;
  const Curves scheduled = shares;
  const Misreading misreading{ramps, readingNoise};
  const auto overshoot = [&](double allowance) {
    return easedWithin(scheduled, allowance, paperDensity, misreading, nullptr);
  };
  double allowance = 0;
  if (overshoot(0) > 0) {
    allowance = largestAllowance;
    if (!(overshoot(allowance) > 0)) {
      double low = 0;
      for (int k = 0; k < 16; ++k) {
        const double mid = (low + allowance) / 2;
        (overshoot(mid) > 0 ? low : allowance) = mid;
      }
    }
  }
  easedWithin(scheduled, allowance, paperDensity, misreading, &shares);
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
      std::vector<InkShareRamp> ramps;
      for (std::size_t i = 0; i < curves.size() && i < inks.size(); ++i) {
        const InkDensity* ink = &inks[inks.size() - 1 - i];
        ramps.push_back({[ink](double d) { return ink->amountFor(d); }, [ink](double a) { return ink->densityAt(a); }});
      }
      easeHandOvers(curves, density(active.front()->measurements.front().L), ramps, readingNoise);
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
