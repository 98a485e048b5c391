/*
 * Treats a curve set as one list of steps per ink channel, where 65535 is full ink, or 100%.
 * hasValuesOutOfRange and capCurves share inRange, so they agree on what needs capping. The
 * records capCurves makes are later worded by describeCappedChannel. Nothing here keeps state, and
 * inputs are left unchanged.
 */
#include "VelinorApp/CurveEditors/ComponentCurves.hpp"

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/InkOwnColour.hpp"

#include <cmath>
#include <numbers>

namespace app {

namespace {

bool inRange(double v) { return v >= 0 && v <= 65535; }  // false for NaN

}  // namespace

bool hasValuesOutOfRange(const std::vector<std::vector<double>>& curves) {
  for (const auto& channel : curves)
    for (double v : channel)
      if (!inRange(v)) return true;
  return false;
}

CappedCurves capCurves(const std::vector<std::vector<double>>& curves, const std::vector<std::string>& inkList,
                       bool byBoost) {
  CappedCurves result;
  result.curves.reserve(curves.size());
  for (std::size_t c = 0; c < curves.size(); ++c) {
    const auto& channel = curves[c];
    bool allIn = true;
    for (double v : channel) allIn = allIn && inRange(v);
    if (allIn) {
      result.curves.push_back(channel);
      continue;
    }
    std::vector<std::size_t> above;
    for (std::size_t i = 0; i < channel.size(); ++i)
      if (channel[i] > 65535) above.push_back(i);
    if (!above.empty()) {
      CappedChannel record;
      record.ink = c < inkList.size() ? QuadDataFile::inkNameFromCurveMarker(inkList[c]) : "Channel " + std::to_string(c + 1);
      record.steps = static_cast<int>(above.size());
      // The indices ascend, so the first one equals size minus count just when they form an
      // unbroken run to the end. With 10 steps, {7, 8, 9} gives 7 == 10 - 3 and counts as the end;
      // {6, 8, 9} does not.
      record.atEnd = above.front() == channel.size() - above.size();
      record.byBoost = byBoost;
      result.capped.push_back(record);
    }
    std::vector<double> capped = channel;
    // NaN is tested first because clamp's comparisons are false for it and would let it through.
    for (double& v : capped) v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 65535.0);
    result.curves.push_back(std::move(capped));
  }
  return result;
}

std::vector<std::vector<double>> summedCurves(const std::vector<std::vector<std::vector<double>>>& sets) {
  std::vector<std::vector<double>> sum;
  bool started = false;
  for (const auto& set : sets) {
    if (set.empty()) continue;
    if (!started) {
      // The first set with channels fixes the shape of the sum. Later sets add just where they
      // overlap it: with 4 channels here, channels 5 and 6 of another set are dropped. Sums are
      // not capped and may pass 65535.
      sum = set;
      started = true;
      continue;
    }
    for (std::size_t c = 0; c < sum.size() && c < set.size(); ++c)
      for (std::size_t j = 0; j < sum[c].size() && j < set[c].size(); ++j) sum[c][j] += set[c][j];
  }
  return sum;
}

std::vector<double> inkSumPercent(const std::vector<std::vector<double>>& curves) {
  if (curves.empty()) return {};
  // Steps past the first channel's length are ignored, and shorter channels add nothing beyond
  // their end. Two channels at 65535 give about 200, so results can exceed 100.
  std::vector<double> sum(curves.front().size(), 0.0);
  for (const auto& channel : curves)
    for (std::size_t j = 0; j < sum.size() && j < channel.size(); ++j) sum[j] += channel[j] / 655.35;
  return sum;
}

std::string suggestedComponentName(const VLN_InkComponent& component) {
  if (!component.labArray || component.labArray->empty()) return component.name;
  // The ink's own colour: a bright paper's bluish tint is not the ink's.
  const OwnChroma best = mostChromatic(*component.labArray);
  // Near-neutral colours are settled before the hue is computed, since their angle says little.
  if (best.chroma < neutralInkChroma) return "Black";
  double h = std::atan2(best.b, best.a) * 180 / std::numbers::pi;
  // atan2 gives -180 to 180 degrees, while the ranges below need 0 to 360. For a = -30, b = -40
  // the angle is about -127, which becomes 233 and gives "Cyan".
  if (h < 0) h += 360;
  if (h >= 45 && h < 135) return "Yellow";
  if (h >= 135 && h < 290) return "Cyan";
  return "Magenta";
}

std::string describeCappedChannel(const CappedChannel& channel) {
  const std::string phrase = std::string(channel.atEnd ? "the last " : "") + std::to_string(channel.steps) + " step" +
                             (channel.steps == 1 ? "" : "s");
  if (channel.byBoost) return "Black Boost pushed " + channel.ink + " past 100% in " + phrase + "; saved at 100%.";
  return channel.ink + " was above 100% in " + phrase + "; saved at 100%.";
}

std::string componentQuadHeaderLine(std::size_t inkCount) {
  switch (inkCount) {
    case 4: return "## QuadToneRIP K,C,M,Y";
    case 6: return "## QuadToneRIP K,C,M,Y,LC,LM";
    case 7: return "## QuadToneRIP K,C,M,Y,LC,LM,LK";
    case 10: return "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,OR,GR";
    // Counts without their own case, 8 among them, get the eight-ink line.
    default: return "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK";
  }
}

std::string componentFileName(const std::string& name, const std::string& extension) {
  std::string file = name;
  for (char& c : file)
    if (c == '/' || c == '\0') c = '-';
  return file + "." + extension;
}

}  // namespace app
