#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "VelinorApp/CurveMath/MainBoost.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/QuadSmoothing.hpp"
#include "VelinorApp/CurveMath/SingleChannelCurveLimiter.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

double lastValue(const std::vector<double>& channel) { return channel.empty() ? 0.0 : channel.back(); }

// The values that the yellow boost's factor of 1.5 turns back into these,
// to the last bit where one exists next to the quotient.
std::vector<double> beforeYellowFactor(std::vector<double> channel) {
  for (double& v : channel) {
    const double wanted = v;
    double x = wanted / 1.5;
    for (int nudge = 0; nudge < 4 && std::isfinite(x) && x * 1.5 != wanted; ++nudge)
      x = std::nextafter(x, x * 1.5 < wanted ? std::numeric_limits<double>::infinity()
                                              : -std::numeric_limits<double>::infinity());
    v = x;
  }
  return channel;
}

bool fitsInt(double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0; }

}  // namespace

QuadEditorModel::QuadEditorModel(std::shared_ptr<QuadDataFile> document, std::weak_ptr<QuadEditorDelegate> window)
    : delegate(std::move(window)), quadData(std::move(document)) {
  if (quadData) {
    inputQuadCurve = quadData->inputQuadCurveArray;
    originalQuadCurve = quadData->inputQuadCurveArray ? *quadData->inputQuadCurveArray : Curves();
  }
  detectMatteBlackChannel();
  if (inputQuadCurve) {
    if (auto d = delegate.lock()) d->quadEditorDidLoad(*inputQuadCurve, quadData ? quadData->inkList : std::vector<std::string>{});
  }
}

QuadEditorModel::~QuadEditorModel() = default;

int QuadEditorModel::followEnd(double last) {
  if (!std::isfinite(last)) return 0;
  const double scaled = std::trunc(last * 255.0 / 65535.0);
  if (scaled > 254) return 255;
  return scaled <= 0 ? 0 : static_cast<int>(scaled);
}

void QuadEditorModel::recompute() {
  if (!inputQuadCurve || inputQuadCurve->empty()) return;
  outputQuadCurve = adjusted(*inputQuadCurve);
  if (quadData) quadData->outputQuadCurveArray = outputQuadCurve;
  if (auto d = delegate.lock()) d->quadEditorDidUpdate(*outputQuadCurve);
}

QuadEditorModel::Curves QuadEditorModel::adjusted(const Curves& input) const {
  if (input.empty()) return input;
  Curves curves = input;
  for (auto& channel : curves)
    for (double& v : channel) v *= mainScale;

  bool all256 = true;
  for (const auto& channel : curves) all256 = all256 && channel.size() == 256;
  if (!(lowLimit == 0 && highLimit == 255 && all256)) {
    const CurveLimiter limiter(curves, lowLimit, highLimit);
    if (limiter.outputCurve) curves = *limiter.outputCurve;
  }

  if (mainSmoothing >= 12) curves = QuadSmoothing(curves, mainSmoothing).smooth();

  curves = boost(curves, mainBoost);

  if (zeroFirstQuad)
    for (auto& channel : curves)
      if (!channel.empty()) channel[0] = 0;

  if (followsChannelZero(input, curves)) {
    const SingleChannelCurveLimiter limiter(input[3], followEnd(curves[0].back()));
    if (limiter.outputCurve) curves[3] = *limiter.outputCurve;
  }

  if (gamma != 1.0) {
    QuadGammaAdjustD adjust(curves, gamma);
    adjust.dn = false;
    adjust.ramp = linearRamp(256, 0, 1);
    adjust.apply();
    if (adjust.output) curves = *adjust.output;
  }
  return curves;
}

bool QuadEditorModel::followsChannelZero(const Curves& input, const Curves& result) const {
  if (result.empty() || result[0].empty() || input.size() <= 3 || result.size() <= 3) return false;
  return followEnd(result[0].back()) > 0;
}

std::vector<double> QuadEditorModel::followSourceGiving(const std::vector<double>& wanted, int end,
                                                        const std::vector<double>& source) {
  // The follow rule spreads source steps 0 ... kept − 1 over the grid k / 256;
  // the source at step k is read back from the wanted channel at that time.
  const std::size_t kept = std::size_t(end > 254 ? 255 : end);
  if (kept < 2 || wanted.size() != 256 || source.size() < kept) return source;
  std::vector<double> result = source;
  for (std::size_t k = 0; k < kept; ++k) {
    const double at = double(k) / double(kept - 1) * 256;
    const auto j = std::min<std::size_t>(std::size_t(at), 254);
    const double f = at - double(j);
    result[k] = wanted[j] + f * (wanted[j + 1] - wanted[j]);
  }
  return result;
}

bool QuadEditorModel::adjustmentsAreNeutral() const {
  return mainScale == 1.0 && lowLimit == 0 && highLimit == 255 && mainSmoothing < 12 && mainBoost == 0 && gamma == 1.0;
}

bool QuadEditorModel::acceptDrawnChannel(int index, const std::vector<double>& drawn) {
  if (index < 0 || !inputQuadCurve || std::size_t(index) >= inputQuadCurve->size()) return false;
  const auto i = std::size_t(index);
  const Curves input = *inputQuadCurve;
  // What the user sees is what gets kept.
  Curves shown = outputQuadCurve && outputQuadCurve->size() == input.size() ? *outputQuadCurve : adjusted(input);
  const bool follow = followsChannelZero(input, shown);
  Curves folded = shown;
  // Channel 3 is rebuilt from its own source by the follow rule, so only
  // gamma, applied after it, is folded into that source.
  if (follow) folded[3] = gamma == 1.0 ? input[3] : followSourceGiving(shown[3], followEnd(shown[0].back()), input[3]);
  folded[i] = drawn;
  mainScale = 1.0;
  lowLimit = 0;
  highLimit = 255;
  mainSmoothing = 0;
  mainBoost = 0;
  gamma = 1.0;
  const bool followsAfter = folded.size() > 3 && followEnd(lastValue(folded[0])) > 0;
  // Without the follow rule, boosting channel 3 scales it by 1.5 even at no
  // boost: it takes the values it shows divided by that, so the next
  // recompute gives them back rather than 1.5 times them.
  if (folded.size() > 3 && !followsAfter) {
    const std::vector<double>& wanted = i == 3 ? drawn : shown[3];
    folded[3] = !boostAll && boostYellow ? beforeYellowFactor(wanted) : wanted;
  }
  for (std::size_t c = 0; c < folded.size(); ++c) replaceInputChannel(int(c), folded[c]);
  // Shown as it was, the drawn channel exactly as drawn; channel 3 follows
  // a new end of channel 0 at once.
  Curves result = shown;
  result[i] = drawn;
  if (i == 0 && followsAfter && (!follow || followEnd(drawn.back()) != followEnd(shown[0].back()))) {
    const Curves followed = adjusted(folded);
    if (followed.size() > 3) result[3] = followed[3];
  }
  outputQuadCurve = result;
  if (quadData) quadData->outputQuadCurveArray = outputQuadCurve;
  if (auto d = delegate.lock()) d->quadEditorDidUpdate(*outputQuadCurve);
  return true;
}

std::vector<double> QuadEditorModel::inputGiving(std::size_t index, const std::vector<double>& wanted) const {
  Curves curves = *inputQuadCurve;
  std::vector<double>& x = curves[index];
  if (x.size() != wanted.size()) x = wanted;
  // Per step the pipeline is close to a scale factor (scale, boost, gamma),
  // so a few rounds of x *= wanted / got settle it; smoothing and the limits
  // mix steps, so each step keeps the value that came closest.
  std::vector<double> best = x;
  std::vector<double> bestMiss(wanted.size(), std::numeric_limits<double>::infinity());
  for (int round = 0; round < 24; ++round) {
    const Curves out = adjusted(curves);
    if (out.size() <= index || out[index].size() != wanted.size()) return wanted;
    const std::vector<double>& got = out[index];
    double worst = 0;
    bool closer = false;  // some step still coming nearer
    for (std::size_t j = 0; j < wanted.size(); ++j) {
      const double miss = std::fabs(got[j] - wanted[j]);
      if (!std::isfinite(miss)) continue;
      if (miss < bestMiss[j]) {
        closer = closer || bestMiss[j] - miss > 0.01;
        bestMiss[j] = miss;
        best[j] = x[j];
      }
      worst = std::max(worst, miss);
    }
    if (worst < 0.01 || !closer) break;
    for (std::size_t j = 0; j < wanted.size(); ++j) {
      const double next = got[j] > 1 && x[j] > 1 ? x[j] * wanted[j] / got[j] : x[j] + wanted[j] - got[j];
      // A step the adjustments do not reach (a zeroed first step, a limit)
      // must not run away.
      x[j] = std::isfinite(next) ? std::clamp(next, 0.0, 16 * 65535.0) : x[j];
    }
  }
  return best;
}

void QuadEditorModel::acceptEditedChannel(int index, const std::vector<double>& edited) {
  if (index < 0 || !inputQuadCurve) return;
  const auto i = static_cast<std::size_t>(index);
  if (i >= inputQuadCurve->size()) return;
  replaceInputChannel(index, inputGiving(i, edited));
  for (auto* curves : {&outputQuadCurve, quadData ? &quadData->outputQuadCurveArray : nullptr})
    if (curves && *curves && i < (*curves)->size()) (**curves)[i] = edited;
}

QuadEditorModel::Curves QuadEditorModel::boost(const Curves& curves, double amount) const {
  MainBoost booster(curves);
  if (boostAll) {
    booster.boost = amount;
    booster.gammaAdjustedL();
    booster.output = booster.boostInkSum();
  } else {
    booster.apply(boostYellow ? std::vector<long>{kIndex, 3} : std::vector<long>{kIndex}, amount);
  }
  return booster.output ? *booster.output : curves;
}

std::optional<std::pair<QuadEditorModel::Curves, double>> QuadEditorModel::inkLimited(const Curves& input, bool p700,
                                                                                       double limit) {
  if (!std::isfinite(limit) || input.empty()) return std::nullopt;
  double reference = lastValue(input[0]);
  if (p700) {
    if (input.size() < 10) return std::nullopt;
    reference = std::max(lastValue(input[9]), reference);
  }
  // Nothing to scale from an end without ink.
  if (!(reference > 0) || !std::isfinite(reference)) return std::nullopt;
  const double factor = limit / (reference / 65535.0);
  Curves curves = input;
  for (auto& channel : curves)
    for (double& v : channel) v *= factor;
  return std::make_pair(std::move(curves), factor);
}

void QuadEditorModel::setInkLimit(double limit) {
  if (!inputQuadCurve) return;
  const unsigned long generation = ++life_->inkLimitGeneration;
  std::weak_ptr<Life> life = life_;
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([this, life, generation, input = *inputQuadCurve, p700 = isP700, limit, window = delegate] {
        auto result = inkLimited(input, p700, limit);
        if (!result) return;
        // The fields belong to the main thread; the model may be gone or a
        // newer limit may have been asked for by the time this runs. Not a
        // blocking hop: a process quitting must not hold the global queue.
        platform::mainQueue().async([this, life, generation, window, result = std::move(*result)] {
          auto alive = life.lock();
          if (!alive || alive->inkLimitGeneration.load() != generation) return;
          outputQuadCurve = result.first;
          if (quadData) quadData->outputQuadCurveArray = result.first;
          // Reported from the background, after the values are stored.
          platform::DispatchQueue::global(platform::QoS::userInitiated).async([window, result] {
            if (auto d = window.lock()) d->quadEditorDidScale(result.first, result.second);
          });
        });
      });
}

void QuadEditorModel::setLimits(double low, double high) {
  if (!fitsInt(low) || !fitsInt(high)) return;
  const int l = static_cast<int>(low);
  const int h = static_cast<int>(high);
  if (l == lowLimit && h == highLimit) return;
  lowLimit = l;
  highLimit = h;
  recompute();
}

void QuadEditorModel::replaceInputChannel(int index, const std::vector<double>& channel) {
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  if (inputQuadCurve && i < inputQuadCurve->size()) (*inputQuadCurve)[i] = channel;
  if (quadData && quadData->inputQuadCurveArray && i < quadData->inputQuadCurveArray->size())
    (*quadData->inputQuadCurveArray)[i] = channel;
}

void QuadEditorModel::restoreInputChannel(int index) {
  if (!originalQuadCurve || index < 0 || static_cast<std::size_t>(index) >= originalQuadCurve->size()) return;
  replaceInputChannel(index, (*originalQuadCurve)[static_cast<std::size_t>(index)]);
}

void QuadEditorModel::detectMatteBlackChannel() {
  if (!quadData || quadData->inkList.size() != 10) return;
  if (platform::lowercased(quadData->inkList[9]).find("# mk") == std::string::npos) return;
  isP700 = true;
  if (!inputQuadCurve || inputQuadCurve->size() < 10) return;
  const double mk = lastValue((*inputQuadCurve)[9]);
  const bool kEmpty = (*inputQuadCurve)[0].empty();
  if (kEmpty ? mk > 0 : mk > (*inputQuadCurve)[0].back()) kIndex = 9;
}

}  // namespace app
