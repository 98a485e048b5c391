/*
 * Maps ink channels between printer layouts and words the results. Labels are reduced to plain ink
 * names, and one layout test, ten inks with MK last, decides where black goes when curves are
 * migrated. remappedCurves and migratedCurves return new curves, while remapSummary and
 * migrationNote put such changes into text. The file-name functions reduce free text to ASCII
 * letters, digits, dashes and underscores.
 */
#include "VelinorApp/CurveFiles/InkChannelRules.hpp"

#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

std::string trimBlanks(std::string_view text) { return platform::trimCharacters(text, " \t"); }

// Any value above 0 (NaN does not count).
bool hasInk(const std::vector<double>& channel) {
  return std::any_of(channel.begin(), channel.end(), [](double v) { return v > 0.0; });
}

// Accepts ASCII only, so fileNameSafe can narrow an accepted code point to one char.
bool isSafe(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool isSeparateBlacksLayout(const std::vector<std::string>& list) {
  return list.size() == 10 && platform::uppercased(inkNameFromChannelLabel(list[9])) == "MK";
}

const std::vector<std::string>& toolPrinterModelTitles() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& group : printerModelGroups()) list.push_back(group.name);
    return list;
  }();
  return names;
}

// " # lk Curve " becomes "lk": one leading # and a closing "curve" in any case are dropped, while
// the name keeps its own case.
std::string inkNameFromChannelLabel(const std::string& label) {
  std::string text = trimBlanks(label);
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  text = trimBlanks(text);
  if (text.size() >= 5) {
    std::string tail = text.substr(text.size() - 5);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail == "curve") text.erase(text.size() - 5);
  }
  return trimBlanks(text);
}

std::optional<std::string> printerModelTitle(const std::vector<std::string>& inkList,
                                             const std::vector<std::string>& titles) {
  const InkList layouts;
  // Titles that share a layout cannot be told apart by ink list, so the first in the given order
  // wins.
  for (const auto& title : titles)
    if (layouts.inkList(title) == inkList) return title;
  return std::nullopt;
}

QuadCurves remappedCurves(const QuadCurves& curves, const std::vector<ChannelSelection>& selections) {
  const std::size_t zeroLength = curves.empty() ? 256 : curves.front().size();
  QuadCurves result;
  result.reserve(selections.size());
  for (const auto& selection : selections) {
    // A source may feed several channels; an empty or out-of-range selection gets zeros as long as
    // the first curve, or 256 when there are no curves.
    if (!selection.isEmpty && selection.sourceIndex >= 0 && static_cast<std::size_t>(selection.sourceIndex) < curves.size())
      result.push_back(curves[static_cast<std::size_t>(selection.sourceIndex)]);
    else
      result.emplace_back(zeroLength, 0.0);
  }
  return result;
}

// For inks K, C, M with selections 0, 2 and empty, the text is "Ink channels remapped: C from M, M
// left empty". When every channel keeps its own source the result is nullopt.
std::optional<std::string> remapSummary(const std::vector<ChannelSelection>& selections,
                                        const std::vector<std::string>& inkList) {
  std::vector<std::string> parts;
  for (std::size_t j = 0; j < selections.size(); ++j) {
    const auto& s = selections[j];
    if (!s.isEmpty && s.sourceIndex == static_cast<int>(j)) continue;
    std::string part = j < inkList.size() ? inkNameFromChannelLabel(inkList[j]) : "channel " + std::to_string(j + 1);
    if (!s.isEmpty && s.sourceIndex >= 0 && static_cast<std::size_t>(s.sourceIndex) < inkList.size())
      part += " from " + inkNameFromChannelLabel(inkList[static_cast<std::size_t>(s.sourceIndex)]);
    else
      part += " left empty";
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::nullopt;
  std::string text = "Ink channels remapped: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text;
}

QuadCurves migratedCurves(const QuadCurves& curves, const std::vector<std::string>& from,
                          const std::vector<std::string>& to, bool matteBlack) {
  if (curves.empty() || to.empty()) return curves;
  const std::size_t zeroLength = curves.front().size();
  const bool sourceSeparate = isSeparateBlacksLayout(from) && curves.size() == 10;
  const bool targetSeparate = isSeparateBlacksLayout(to);
  QuadCurves result = curves;
  // Black has to leave slot 9 before the resize, which would cut that slot off in a shorter
  // layout. It moves only when slot 0 has no ink, so no inked curve is overwritten.
  if (sourceSeparate && !targetSeparate && hasInk(result[9]) && !hasInk(result[0])) {
    result[0] = result[9];
    result[9].assign(zeroLength, 0.0);
  }
  result.resize(to.size(), std::vector<double>(zeroLength, 0.0));
  if (targetSeparate) {
    // The references are taken after the resize, which may reallocate, and slot 9 exists because
    // this layout has ten inks.
    auto& k = result[0];
    auto& mk = result[9];
    if (matteBlack && hasInk(k) && !hasInk(mk)) {
      mk = k;
      k.assign(zeroLength, 0.0);
    } else if (!matteBlack && hasInk(mk) && !hasInk(k)) {
      k = mk;
      mk.assign(zeroLength, 0.0);
    }
  }
  return result;
}

std::string migrationNote(const std::string& model, const std::vector<std::string>& from,
                          const std::vector<std::string>& to, bool matteBlack) {
  std::string names;
  for (std::size_t i = 0; i < to.size(); ++i) names += (i ? "," : "") + inkNameFromChannelLabel(to[i]);
  std::string note = "Migrated to " + model + " (" + names + ") from a " + std::to_string(from.size()) + "-ink curve";
  // The slot named follows the flag alone; the curves are not consulted.
  if (isSeparateBlacksLayout(to)) note += matteBlack ? ", black in the Matte Black slot" : ", black in the Photo Black slot";
  return note;
}

std::string fileNameSafe(const std::string& text) {
  std::string out;
  bool lastWasDash = false;
  // A run of other characters becomes one dash: "Matte (v2)" gives "Matte-v2-".
  for (char32_t c : platform::codePoints(platform::foldDiacritics(text))) {
    if (isSafe(c)) {
      out += static_cast<char>(c);
      lastWasDash = c == '-';
    } else {
      if (!lastWasDash) out += '-';
      lastWasDash = true;
    }
  }
  return out;
}

// With "7800 Matte.quad" and "-v2" the limit is 36 and the result is "q7800-Matte-v2".
std::string suggestedQuadFileName(const std::string& name, const std::string& suffix) {
  std::string base = name;
  if (base.size() >= 5 && platform::lowercased(base.substr(base.size() - 5)) == ".quad") base.erase(base.size() - 5);
  base = fileNameSafe(base);
  const std::string safeSuffix = fileNameSafe(suffix);
  // Leaves room for the suffix within 39 characters; a suffix of 38 or more still leaves one for
  // the base.
  const std::size_t limit =
      safeSuffix.size() + 2 > 39 ? 1 : 39 - safeSuffix.size();  // at least 1
  if (base.size() > limit) base.resize(limit);
  // Trimming follows the cut, which can itself leave a dash at the end.
  base = platform::trimCharacters(base, "-_");
  if (base.empty()) base = "curve";
  const char first = base.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
    base = "q" + base;
    if (base.size() > limit) base.resize(limit);
  }
  return base + safeSuffix;
}

}  // namespace app
