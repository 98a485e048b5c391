/*
 * Works from the public component slots and weight vectors, which callers edit freely; nothing
 * recomputes until update() runs. That call blends the channel curves first, then the Lab ramp,
 * then the note, and the three steps are independent: a failed curve blend still leaves a fresh
 * ramp and note. The same weights feed all three, read at all 256 steps for the curves, at 21 for
 * the ramp and at five for the note. Weights are used as given, without being scaled to total 1.
 */
#include "VelinorApp/MeasurementWindows/v2CurveBlendingModel.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "platform/core/Numbers.hpp"

#include <cmath>

namespace app {

namespace {

constexpr std::size_t kSteps = 256;
// Must not exceed the size of mockLab, which is indexed by these steps without a bounds check. The
// constructor fills exactly 21 entries: 99, the nineteen values from 95 down to 5, and 1.
constexpr std::size_t kLabSteps = 21;

// Callers may assign weight vectors of any length, so a missing step counts as no contribution
// instead of reading past the end.
double weightAt(const std::vector<double>& weights, std::size_t index) {
  return index < weights.size() ? weights[index] : 0;
}

}  // namespace

v2CurveBlendingModel::v2CurveBlendingModel(platform::AlertPresenter& alerts) : alerts_(alerts) {
  mockLab.emplace_back(99, 0, 0);
  for (int l = 95; l >= 5; l -= 5) mockLab.emplace_back(l, 0, 0);
  mockLab.emplace_back(1, 0, 0);
  resetToDefaults();
}

void v2CurveBlendingModel::resetToDefaults() {
  component1.reset();
  component2.reset();
  component3.reset();
  c1Percent.assign(kSteps, 1.0);
  c2Percent.assign(kSteps, 0.0);
  c3Percent.assign(kSteps, 0.0);
  blendedQuad.reset();
  blendedLab.reset();
  inkList.clear();
  blendNotes.clear();
}

void v2CurveBlendingModel::update() {
  if (!component1 && !component2 && !component3) {
    // Empty but present results mean there was nothing to blend; nullopt is left for a reset model
    // or a curve blend that failed. blendNotes keeps its previous text on this path.
    blendedQuad = std::vector<std::vector<double>>{};
    blendedLab = std::vector<shared::CIELab>{};
    return;
  }
  blendedQuad = blendQuadCurves();
  blendLabValues();
  makeBlendNotes();
}

std::optional<std::vector<std::vector<double>>> v2CurveBlendingModel::blendQuadCurves() {
  struct Source {
    const std::vector<std::vector<double>>* curves;
    const std::vector<double>* weights;
  };
  // Keeps each curve set paired with its own weights, so skipping an empty slot cannot shift the
  // weights of later ones. The pointers refer to members and are valid only during this call.
  std::vector<Source> sources;
  const std::pair<const std::shared_ptr<VLN_InkComponent>*, const std::vector<double>*> slots[] = {
      {&component1, &c1Percent}, {&component2, &c2Percent}, {&component3, &c3Percent}};
  for (const auto& [component, weights] : slots)
    if (*component && (*component)->curveArray) sources.push_back({&*(*component)->curveArray, weights});
  if (sources.empty()) return std::nullopt;
  const std::size_t channels = sources[0].curves->size();
  for (std::size_t i = 1; i < sources.size(); ++i) {
    if (sources[i].curves->size() == channels) continue;
    platform::AlertRequest request;
    request.messageText = "Blend Error";
    request.informativeText = "Component channel count mismatch:\nComponent 1 has " + std::to_string(channels) +
                              " channels\nComponent " + std::to_string(i + 1) + " has " +
                              std::to_string(sources[i].curves->size()) +
                              " channels\nAll components must have the same number of ink channels.";
    request.style = platform::AlertStyle::warning;
    request.buttons = {"OK"};
    alerts_.runModal(request);
    return std::nullopt;
  }
  std::vector<std::vector<double>> result;
  for (std::size_t j = 0; j < channels; ++j) {
    std::vector<double> sum(kSteps, 0.0);
    for (const Source& source : sources) {
      const auto& curve = (*source.curves)[j];
      // A curve shorter than 256 steps adds 0 past its end. Curve values 100 and 50 weighted 0.25
      // and 0.75 sum to 62.5.
      for (std::size_t s = 0; s < kSteps; ++s) sum[s] += weightAt(*source.weights, s) * (s < curve.size() ? curve[s] : 0);
    }
    // Clipping waits until the sum is complete, because weights totalling more than 1 can push it
    // out of range.
    for (double& v : sum) v = clippedToQuadRange(v);
    result.push_back(std::move(sum));
  }
  return result;
}

// Needs at least as many weights as Lab values, since they are indexed together unchecked.
// Additive mode averages in density, not in L: equal halves of L 50 (density about 0.735) and L
// 100 (density 0) give density 0.367 and L of about 71.5, where the linear branch gives 75.
shared::CIELab v2CurveBlendingModel::blend(const std::vector<shared::CIELab>& labs,
                                           const std::vector<double>& weights) const {
  if (!additiveMode) {
    shared::CIELab sum(0, 0, 0);
    for (std::size_t k = 0; k < labs.size(); ++k) {
      sum.L += weights[k] * labs[k].L;
      sum.a += weights[k] * labs[k].a;
      sum.b += weights[k] * labs[k].b;
    }
    return sum;
  }
  double D = 0, aDensity = 0, bDensity = 0, aPlain = 0, bPlain = 0;
  for (std::size_t k = 0; k < labs.size(); ++k) {
    const double L = labs[k].L;
    const double Y = L > 8 ? std::pow((L + 16) / 116, 3) * 100 : L * 100 / 903.3;
    // The floor keeps the logarithm finite: a Y of 0 becomes density 5.
    const double d = -std::log10(std::max(Y, 0.001) / 100);
    D += weights[k] * d;
    // Scaling a and b by density lets darker components tint the mix more than light ones.
    aDensity += weights[k] * d * labs[k].a;
    bDensity += weights[k] * d * labs[k].b;
    aPlain += weights[k] * labs[k].a;
    bPlain += weights[k] * labs[k].b;
  }
  const double Y = std::pow(10, -D);
  // Y is a fraction of 1 here, while the loop above works in percent.
  const double L = Y > 0.008856 ? 116 * std::cbrt(Y) - 16 : 903.3 * Y;
  // With no density, as when every L is 100 or every weight is 0, the division is impossible, so
  // the plain weighted a and b are used.
  if (D > 0) return {L, aDensity / D, bDensity / D};
  return {L, aPlain, bPlain};
}

void v2CurveBlendingModel::blendLabValues() {
  auto labAt = [&](const std::shared_ptr<VLN_InkComponent>& component, std::size_t i) {
    if (component && component->labArray && i < component->labArray->size()) return (*component->labArray)[i];
    return mockLab[i];
  };
  std::vector<shared::CIELab> result;
  for (std::size_t i = 0; i < kLabSteps; ++i) {
    // Spreads 21 steps over the 256 weights, truncating: step 0 reads index 0, step 10 reads 127
    // and step 20 reads 255.
    const auto index = static_cast<std::size_t>(static_cast<double>(i) / 20.0 * 255.0);
    const double w1 = weightAt(c1Percent, index), w2 = weightAt(c2Percent, index), w3 = weightAt(c3Percent, index);
    // The highest occupied slot decides how many take part. With component3 set and component2
    // empty, slot 2 still contributes the mock ramp at its own weight.
    if (component3) {
      result.push_back(blend({labAt(component1, i), labAt(component2, i), labAt(component3, i)}, {w1, w2, w3}));
    } else if (component2) {
      result.push_back(blend({labAt(component1, i), labAt(component2, i)}, {w1, w2}));
    } else if (component1) {
      // A lone first component shows its ramp as it stands, without applying c1Percent.
      result.push_back(labAt(component1, i));
    } else {
      result.push_back(mockLab[i]);
    }
  }
  blendedLab = std::move(result);
}

void v2CurveBlendingModel::makeBlendNotes() {
  std::string names;
  for (const auto* component : {&component1, &component2, &component3}) {
    if (!*component) continue;
    if (!names.empty()) names += ", ";
    names += (*component)->name;
  }
  std::string percentages;
  for (std::size_t step : {0, 64, 128, 192, 255}) {
    if (!percentages.empty()) percentages += ", ";
    // Turns the step into a whole percent by truncation, so 64 reads as 25%. The weights
    // themselves print as fractions with one decimal, such as 0.5.
    percentages += std::to_string(static_cast<int>(static_cast<double>(step) / 2.55)) + "%: " +
                   platform::formatC("%.1f", weightAt(c1Percent, step)) + ":" +
                   platform::formatC("%.1f", weightAt(c2Percent, step)) + ":" +
                   platform::formatC("%.1f", weightAt(c3Percent, step));
  }
  blendNotes = "# Blend of " + names + "\n# Blend percentages (C1:C2:C3) at " + percentages +
               "\n# Blend Mode: " + (additiveMode ? "Additive" : "Balanced");
}

// Builds a new file on each call and leaves outputQuadFile alone. The note is copied as it stands,
// so update() has to run first for it to match the current weights.
std::shared_ptr<QuadDataFile> v2CurveBlendingModel::makeOutputQuadFile() const {
  auto file = std::make_shared<QuadDataFile>();
  file->inkList = inkList;
  const std::string header = InkList().quadHeader(inkList);
  file->printerInfo = header;
  file->quadHeaders = header;
  file->quadNotes = blendNotes;
  return file;
}

}  // namespace app
