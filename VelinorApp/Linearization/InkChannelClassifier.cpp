/*
 * Gives measured ink strips a name and a curve role, in strip order, entirely during construction.
 * Where allowed, a layout is first sought from the strip count, the file name and a comparison of
 * two strips' lightness; if one is accepted, it fills the results by itself. Otherwise colour
 * decides: strips are sorted into hue families, the neutral ones are split by warmth where a clear
 * gap exists, and each group is named by density range. Both paths rely on the constructor having
 * turned away empty lists and null strips.
 */
#include "VelinorApp/Linearization/InkChannelClassifier.hpp"

#include "VelinorApp/CurveMath/InkOwnColour.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace app {

namespace {

using Strips = std::vector<std::shared_ptr<v2InkChannelSettings>>;

// atan2 gives -180 to 180 degrees, so negative angles are wrapped to match the family bounds: a =
// 0, b = -10 gives -90, which becomes 270.
double hueDegrees(double a, double b) {
  double h = std::atan2(b, a) * 180 / std::numbers::pi;
  if (h < 0) h += 360;
  return h;
}

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Compares strip k with strip 0 reading by reading and takes the mean L* difference. Strips of
// unequal length cannot be paired and count as no repeat. Differences of 1 and 2 over two readings
// average 1.5, which still passes.
bool blackRepeats(const Strips& strips, std::size_t k) {
  if (strips.empty() || k >= strips.size() || !strips[0] || !strips[k]) return false;
  const auto& first = strips[0]->measurements;
  const auto& other = strips[k]->measurements;
  if (first.empty() || first.size() != other.size()) return false;
  double sum = 0;
  for (std::size_t i = 0; i < first.size(); ++i) sum += std::fabs(first[i].L - other[i].L);
  return sum / static_cast<double>(first.size()) <= InkChannelClassifier::blackRepeatTolerance;
}

const std::vector<std::string> warm{"Black", "Magenta", "Light Magenta", "Yellow"};
const std::vector<std::string> cool{"Black", "Cyan", "Light Cyan", "Light Black"};
const std::vector<std::string> legacy{"Black",      "Cyan",          "Magenta",     "Yellow",           "Light Cyan",
                                      "Light Magenta", "Light Black", "Light Light Black", "Orange", "Green"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The position within a density ordering becomes the number of prefixes: 0 leaves "Cyan" as it is,
// 2 gives "Light Light Cyan".
std::string lightened(std::size_t p, const std::string& base) {
  std::string name;
  for (std::size_t i = 0; i < p; ++i) name += "Light ";
  return name + base;
}

// Stable order by densityRange, widest first.
std::vector<std::size_t> widestFirst(std::vector<std::size_t> indices, const Strips& strips) {
  std::stable_sort(indices.begin(), indices.end(), [&](std::size_t x, std::size_t y) {
    return strips[x]->densityRange > strips[y]->densityRange;
  });
  return indices;
}

}  // namespace

InkChannelClassifier::InkChannelClassifier(const Strips& strips, const std::optional<std::string>& fileName,
                                           bool allowPiezoProLayouts,
                                           const std::vector<std::optional<std::string>>& channelInks) {
  if (strips.empty()) return;
  // A single null strip leaves the results empty, because the later passes dereference strips
  // without checking.
  for (const auto& strip : strips)
    if (!strip) return;
  // One known channel is enough here; strips without one are still named by colour if that path
  // runs.
  const bool channelsKnown = std::any_of(channelInks.begin(), channelInks.end(), [](const auto& ink) { return ink; });
  if (allowPiezoProLayouts && classifyPiezoPro(strips, fileName, channelsKnown)) return;
  classifyByColour(strips, channelInks);
}

// Uses the same chroma and hue bounds as the yellow family in classifyByColour, so the two must be
// changed together.
bool InkChannelClassifier::isYellowStrip(const v2InkChannelSettings& strip) {
  if (strip.measurements.empty()) return false;
  const auto best = mostChromatic(strip.measurements);
  // The negated comparison also turns away a chroma that is NaN.
  if (!(best.chroma >= neutralChroma)) return false;
  const double h = hueDegrees(best.a, best.b);
  return h >= 45 && h < 135;
}

std::vector<std::string> InkChannelClassifier::fileNameTokens(const std::optional<std::string>& fileName) {
  if (!fileName) return {};
  const std::string stem = platform::lowercased(std::filesystem::path(*fileName).replace_extension().string());
  std::vector<std::string> tokens;
  std::string run;
  for (char c : stem) {
    if (isAlnum(c)) {
      run += c;
    } else if (!run.empty()) {
      // The exchange empties the run as it is stored, and the check above skips empty runs, so
      // neighbouring separators yield no empty tokens: "Ink-_W.txt" gives "ink" and "w".
      tokens.push_back(std::exchange(run, {}));
    }
  }
  if (!run.empty()) tokens.push_back(run);
  return tokens;
}

std::optional<PiezoProInkLayout> InkChannelClassifier::detectLayout(const Strips& strips,
                                                                    const std::optional<std::string>& fileName) {
  const auto tokens = fileNameTokens(fileName);
  // The whole name is kept beside the tokens because "piezo pro" contains a space and would be
  // split into two of them.
  const std::string name =
      fileName ? platform::lowercased(std::filesystem::path(*fileName).replace_extension().string()) : std::string();
  const bool claimsPiezoPro = std::find(tokens.begin(), tokens.end(), "pzp") != tokens.end() ||
                              name.find("piezopro") != std::string::npos ||
                              name.find("piezo pro") != std::string::npos;
  enum class Tone { none, warm, cool };
  Tone marker = Tone::none;
  for (const auto& token : tokens) {
    Tone found = Tone::none;
    if (token == "w" || token == "warm" || token == "warmtone" || token == "wt") found = Tone::warm;
    if (token == "c" || token == "cool" || token == "cooltone" || token == "ct") found = Tone::cool;
    if (found == Tone::none) continue;
    if (marker == Tone::none) {
      marker = found;
    } else if (found != marker) {
      // Contradicting markers cancel each other. Stopping here matters: with the marker back at
      // none, a third token such as the last in "w c w" would otherwise set it again.
      marker = Tone::none;
      break;
    }
  }
  const std::size_t n = strips.size();
  if (n == 4 || n == 5) {
    // So small a set is not checked for a repeated black, so the file name must supply both the
    // claim and the tone.
    if (!claimsPiezoPro || marker == Tone::none) return std::nullopt;
    return marker == Tone::warm ? PiezoProInkLayout::singleWarm : PiezoProInkLayout::singleCool;
  }
  if (n == 8 || n == 10) {
    // In a dual layout the second half opens with its own black, at index 4 of 8 or 5 of 10.
    // Without that repeat the strips are taken in slot order, whatever the name claims; with it
    // but no tone, the order of the halves is unknown and colour has to decide.
    if (!blackRepeats(strips, n / 2)) return PiezoProInkLayout::legacyQTRSlotOrder;
    if (marker == Tone::none) return std::nullopt;
    return marker == Tone::warm ? PiezoProInkLayout::dualWarmFirst : PiezoProInkLayout::dualCoolFirst;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> InkChannelClassifier::layoutNames(PiezoProInkLayout layout, std::size_t n) {
  const auto warm5 = joined(warm, {"Orange"});
  const auto cool5 = joined(cool, {"Green"});
  switch (layout) {
    case PiezoProInkLayout::dualWarmFirst:
      if (n == 8) return joined(warm, cool);
      if (n == 10) return joined(warm5, cool5);
      return std::nullopt;
    case PiezoProInkLayout::dualCoolFirst:
      if (n == 8) return joined(cool, warm);
      if (n == 10) return joined(cool5, warm5);
      return std::nullopt;
    case PiezoProInkLayout::singleWarm:
      if (n == 4) return warm;
      if (n == 5) return warm5;
      return std::nullopt;
    case PiezoProInkLayout::singleCool:
      if (n == 4) return cool;
      if (n == 5) return cool5;
      return std::nullopt;
    case PiezoProInkLayout::legacyQTRSlotOrder:
      // Fewer slots take the front of the ten-name list, so 6 strips end at "Light Magenta".
      if (n == 4 || n == 5 || n == 6 || n == 7 || n == 8 || n == 10)
        return std::vector<std::string>(legacy.begin(), legacy.begin() + static_cast<long>(n));
      return std::nullopt;
  }
  return std::nullopt;
}

bool InkChannelClassifier::classifyPiezoPro(const Strips& strips, const std::optional<std::string>& fileName,
                                            bool channelsKnown) {
  const auto layout = detectLayout(strips, fileName);
  // Slot order is a guess at the channels; a chart that tells them wins.
  if (!layout || (channelsKnown && *layout == PiezoProInkLayout::legacyQTRSlotOrder)) return false;
  const auto names = layoutNames(*layout, strips.size());
  if (!names) return false;
  // Members are written only from here on, after the last refusal, so a false return hands
  // classifyByColour an untouched object.
  detectedPiezoProLayout = layout;
  const bool dual = *layout == PiezoProInkLayout::dualWarmFirst || *layout == PiezoProInkLayout::dualCoolFirst;
  if (dual) detectedInkset = InksetType::Dual;
  // Tells the two blacks of a dual layout apart: with dualWarmFirst and 8 strips, the one at index
  // 0 gets GrayCurve1 and the one at index 4 gets GrayCurve2.
  int blacksSeen = 0;
  for (const auto& name : *names) {
    CurveType curve = CurveType::NotUsed;
    if (name == "Black") {
      switch (*layout) {
        case PiezoProInkLayout::singleWarm: curve = CurveType::GrayCurve1; break;
        case PiezoProInkLayout::singleCool: curve = CurveType::GrayCurve2; break;
        case PiezoProInkLayout::legacyQTRSlotOrder: curve = CurveType::SharedGrayInk; break;
        case PiezoProInkLayout::dualWarmFirst:
          curve = blacksSeen == 0 ? CurveType::GrayCurve1 : CurveType::GrayCurve2;
          break;
        case PiezoProInkLayout::dualCoolFirst:
          curve = blacksSeen == 0 ? CurveType::GrayCurve2 : CurveType::GrayCurve1;
          break;
      }
      ++blacksSeen;
    } else if (name == "Magenta" || name == "Light Magenta" || name == "Yellow" || name == "Orange") {
      curve = CurveType::GrayCurve1;
    } else if (name == "Cyan" || name == "Light Cyan" || name == "Light Black" || name == "Green") {
      curve = CurveType::GrayCurve2;
    }
    classifications.push_back({name, curve});
  }
  return true;
}

void InkChannelClassifier::classifyByColour(const Strips& strips,
                                            const std::vector<std::optional<std::string>>& channelInks) {
  const std::size_t n = strips.size();
  // A strip without readings keeps these defaults: it counts as neutral with a mean b* of 0.
  std::vector<Family> families(n, Family::neutral);
  std::vector<double> meanB(n, 0.0);
  // Warm and cool by the inks' own b*: a bluish paper shows through the
  // light inks more than through the dark ones. All strips lie on one paper,
  // read as the mean of their paper patches.
  shared::CIELab paper(0, 0, 0);
  std::size_t papers = 0;
  for (const auto& strip : strips) {
    if (strip->measurements.empty()) continue;
    const shared::CIELab patch = paperPatch(strip->measurements);
    paper = shared::CIELab(paper.L + patch.L, paper.a + patch.a, paper.b + patch.b);
    ++papers;
  }
  if (papers > 0) {
    const double k = 1.0 / static_cast<double>(papers);
    paper = shared::CIELab(paper.L * k, paper.a * k, paper.b * k);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& m = strips[i]->measurements;
    if (m.empty()) continue;
    const auto best = mostChromatic(m);
    // The dark half: the later readings, or the earlier ones of a strip
    // that runs dark to light (negatives).
    const bool rising = m.back().L > m.front().L;
    double sum = 0;
    std::size_t count = 0;
    // With 21 readings this takes indices 11 to 20, or 9 down to 0 on a rising strip. One or two
    // readings leave the loop empty, and the most chromatic reading's b* stands in.
    for (std::size_t k = m.size() / 2 + 1; k < m.size(); ++k) {
      sum += inkOwnColour(m[rising ? m.size() - 1 - k : k], paper).b;
      ++count;
    }
    meanB[i] = count > 0 ? sum / static_cast<double>(count) : best.b;
    // Must come after meanB is stored, since the neutral strips that leave here are the ones later
    // split by it.
    if (!(best.chroma >= neutralChroma)) continue;
    const double h = hueDegrees(best.a, best.b);
    // Magenta takes what remains on both sides of 0 degrees, from 290 up to 45, so a hue of 20
    // falls there as well as one of 330.
    families[i] = (h >= 45 && h < 135) ? Family::yellow : (h >= 135 && h < 290) ? Family::cyan : Family::magenta;
  }
  // Sized up front because the groups below write by strip index, not in strip order.
  classifications.assign(n, Result{});
  // Neutral inks would be named by density alone, whatever channel printed
  // them; the channel, where known, places the ink.
  const auto nameOf = [&](std::size_t strip, std::size_t lighter, const std::string& base) {
    // A known channel replaces the name only; the strip still holds its place in the density
    // order. If the second of three blacks is known, the third is still "Light Light Black".
    return strip < channelInks.size() && channelInks[strip] ? *channelInks[strip] : lightened(lighter, base);
  };

  std::vector<std::size_t> neutral;
  for (std::size_t i = 0; i < n; ++i)
    if (families[i] == Family::neutral) neutral.push_back(i);
  std::vector<std::vector<std::size_t>> sets;
  if (!neutral.empty()) sets.push_back(neutral);
  // Both sides of a split need at least two strips, so fewer than four cannot be divided.
  if (neutral.size() > 3) {
    std::vector<std::size_t> byB = neutral;
    std::stable_sort(byB.begin(), byB.end(), [&](std::size_t x, std::size_t y) { return meanB[x] < meanB[y]; });
    std::size_t gapAt = 0;
    double gap = -1;
    for (std::size_t k = 0; k + 1 < byB.size(); ++k) {
      const double g = meanB[byB[k + 1]] - meanB[byB[k]];
      // The strict comparison keeps the first of equal gaps.
      if (g > gap) {
        gap = g;
        gapAt = k;
      }
    }
    // Only the widest gap is tried. Mean b* of -6, -5, 1 and 2 has a gap of 6 with two strips on
    // each side and splits; -6, 0, 1 and 2 has the same gap but leaves one strip alone, so all
    // four stay one set.
    if (gap >= dualGapB && gapAt + 1 >= 2 && byB.size() - (gapAt + 1) >= 2) {
      sets = {std::vector<std::size_t>(byB.begin(), byB.begin() + static_cast<long>(gapAt + 1)),
              std::vector<std::size_t>(byB.begin() + static_cast<long>(gapAt + 1), byB.end())};
      detectedInkset = InksetType::Dual;
    }
  }
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const CurveType role = s == 0 ? CurveType::GrayCurve1 : CurveType::GrayCurve2;
    // Strip order within a set, so that equal ranges keep it.
    auto members = sets[s];
    std::sort(members.begin(), members.end());
    const auto ordered = widestFirst(members, strips);
    // The count restarts with each set, so a dual inkset has a "Black" in both unless known
    // channels name them otherwise.
    for (std::size_t p = 0; p < ordered.size(); ++p) classifications[ordered[p]] = {nameOf(ordered[p], p, "Black"), role};
  }

  const std::vector<std::pair<Family, std::string>> colours{
      {Family::cyan, "Cyan"}, {Family::magenta, "Magenta"}, {Family::yellow, "Yellow"}};
  const CurveType toners[] = {CurveType::TonerCurve1, CurveType::TonerCurve2, CurveType::TonerCurve3};
  std::size_t nextToner = 0;
  for (const auto& [family, base] : colours) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < n; ++i)
      if (families[i] == family) members.push_back(i);
    if (members.empty()) continue;
    // Toner roles go to the families present, without holes: with no cyan strip, magenta takes
    // TonerCurve1. A further colour family would need a further entry in toners, or the index
    // would run past its end.
    const CurveType role = toners[nextToner++];
    const auto ordered = widestFirst(members, strips);
    for (std::size_t p = 0; p < ordered.size(); ++p) classifications[ordered[p]] = {nameOf(ordered[p], p, base), role};
  }
}

}  // namespace app
