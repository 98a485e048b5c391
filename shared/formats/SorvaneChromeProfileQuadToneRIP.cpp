// A grayscale chrome profile as the text of a QuadToneRIP curve file.
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <algorithm>
#include <cmath>

namespace shared {
namespace {

// Curves of another length are refused, not resampled.
constexpr std::size_t quadCurveLength = 256;

}  // namespace

// The order counts twice: quadToneRIPLayout takes the first list that holds all inks, and the
// order inside that list becomes the order of the curves in the file.
const std::vector<std::vector<std::string>>& SorvaneChromeProfile::quadToneRIPChannelLists() {
  static const std::vector<std::vector<std::string>> lists{
      {"K", "C", "M", "Y"},
      {"K", "C", "M", "Y", "LC", "LM"},
      {"K", "C", "M", "Y", "LC", "LM", "LK"},
      {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"},
      {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "OR", "GR"},
      {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"},
      {"MK", "C", "M", "Y", "R", "B", "PK", "GL"},
      {"MK", "C", "M", "Y", "R", "OR", "PK", "GL"},
  };
  return lists;
}

// Inks K and LK, for example, skip the lists of four and six and take the one of seven, the first
// that has LK.
std::optional<SorvaneChromeProfile::QuadToneRIPLayout> SorvaneChromeProfile::quadToneRIPLayout(
    const SlotCurves& gray, const HeadCodes& headCodes) {
  // Slot keys are walked in ascending order, so when two keys name the same
  // ink ("Black" and "K") the same one wins on every run.
  std::map<std::string, const Curve*> byCode;
  // emplace keeps the first entry for a code, so "Black", which sorts before "K", supplies the
  // curve. The pointers lead into gray, which outlives the map.
  for (const auto& [slot, curve] : gray) byCode.emplace(inkCode(slot, headCodes), &curve);

  for (const auto& list : quadToneRIPChannelLists()) {
    const bool covers = std::all_of(byCode.begin(), byCode.end(), [&](const auto& entry) {
      return std::find(list.begin(), list.end(), entry.first) != list.end();
    });
    if (!covers) continue;
    QuadToneRIPLayout layout;
    for (const std::string& code : list) {
      const auto it = byCode.find(code);
      // An ink of the list that the profile does not use still gets its block, filled with zeros.
      Curve curve = it != byCode.end() ? *it->second : Curve(quadCurveLength, 0.0);
      // A longer list would meet the same curve with the same wrong length, so the search ends
      // here.
      if (curve.size() != quadCurveLength) return std::nullopt;
      layout.markers.push_back("# " + code + " Curve");
      layout.curves.push_back(std::move(curve));
    }
    return layout;
  }
  return std::nullopt;
}

// Stored quad curves come first; without a usable set the text is built from the Gray input
// curves, which only a grayscale profile may do. A profile without a mode counts as grayscale.
std::optional<std::string> SorvaneChromeProfile::quadToneRIPText() const {
  std::vector<std::string> inkNames;
  std::vector<Curve> curves;
  // Names and curves are paired by index, so lists of different length are not used and the Gray
  // path is tried instead.
  if (quadCurves && inkList && !quadCurves->empty() && quadCurves->size() == inkList->size()) {
    // A marker without an ink leaves an empty name; dropping it would shift the later names onto
    // the wrong curves.
    for (const std::string& marker : *inkList) inkNames.push_back(inkAbbreviation(marker).value_or(""));
    curves = *quadCurves;
  } else {
    if (mode.value_or("grayscale") != "grayscale" || !inputs || inputs->empty()) return std::nullopt;
    const auto gray = inputs->find("Gray");
    if (gray == inputs->end() || gray->second.empty()) return std::nullopt;
    auto layout = quadToneRIPLayout(gray->second, device ? device->inks : std::nullopt);
    if (!layout) return std::nullopt;
    for (const std::string& marker : layout->markers) inkNames.push_back(inkAbbreviation(marker).value_or(""));
    curves = std::move(layout->curves);
  }
  // A value that is not a number has no QuadToneRIP form; refuse the text
  // rather than invent one.
  for (const Curve& curve : curves)
    if (curve.size() != quadCurveLength || std::any_of(curve.begin(), curve.end(), [](double v) { return std::isnan(v); }))
      return std::nullopt;

  std::string text = "## QuadToneRIP ";
  for (std::size_t i = 0; i < inkNames.size(); ++i) text += (i ? "," : "") + inkNames[i];
  text += '\n';

  const std::string comment =
      notes && !notes->empty() ? *notes : "SorvaneChrome Profile " + (name ? *name : profileName);
  std::size_t start = 0;
  // Each line of the comment gets its own "# ", since a bare line would stand among the curve
  // values. The break comes after the writing, so the last piece is written too, even when empty.
  while (true) {
    const std::size_t end = comment.find('\n', start);
    text += "# " + comment.substr(start, end == std::string::npos ? std::string::npos : end - start) + '\n';
    if (end == std::string::npos) break;
    start = end + 1;
  }

  const std::size_t count = std::min(inkNames.size(), curves.size());
  for (std::size_t i = 0; i < count; ++i) {
    text += "# " + inkNames[i] + " Curve\n";
    for (double value : curves[i]) {
      // The limits apply before rounding, so infinities become 65535 or 0 and never reach llround.
      // Halves round away from zero: 12.5 is written as 13.
      const long long written = value <= 0 ? 0 : std::llround(std::min(value, 65535.0));
      text += std::to_string(written);
      text += '\n';
    }
  }
  return text;
}

}  // namespace shared
