/*
 * Turns a channel label into an index into the 14 ink colours, and an index into a colour with its
 * alpha. Both label lookups normalise the text with squeezed() and then compare the whole key, so
 * "#lkcurve" is not mistaken for "k". A label that matches nothing gets index 0, the same as black
 * ink.
 */
#include "VelinorApp/CurveEditors/CurveColors.hpp"

#include "platform/core/Text.hpp"

#include <array>
#include <utility>

namespace app {

namespace {

// The codes array and the modulo in both colour functions depend on this size, so
// inkCurvePalette() must have at least this many entries.
constexpr std::size_t paletteSize = 14;

// Ink codes in palette order; MK and PK share black with K.
constexpr std::array<const char*, paletteSize> codes = {"k",  "c",  "m", "y",  "lc", "lm", "lk",
                                                        "llk", "or", "gr", "v", "r", "b",  "gl"};
// Spelled-out names of the inks from LC on.
constexpr std::array<std::pair<const char*, std::size_t>, 10> spelled = {{{"lightcyan", 4},
                                                                          {"lightmagenta", 5},
                                                                          {"lightblack", 6},
                                                                          {"lightlightblack", 7},
                                                                          {"orange", 8},
                                                                          {"green", 9},
                                                                          {"violet", 10},
                                                                          {"red", 11},
                                                                          {"blue", 12},
                                                                          {"gloss", 13}}};

std::string squeezed(const std::string& label, bool dropHash) {
  std::string out;
  for (char c : platform::lowercased(label)) {
    if (c == ' ' || c == '\t' || (dropHash && c == '#')) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

CurveColor inkCurveColor(std::size_t index) { return {inkCurvePalette()[index % paletteSize], 1.0}; }

CurveColor overlayCurveColor(std::size_t index) {
  // The index is reduced before the gloss test, so repeats behave alike: 27 becomes 13 and stays
  // opaque, 14 becomes 0 and is translucent.
  const std::size_t i = index % paletteSize;
  return {inkCurvePalette()[i], i == 13 ? 1.0 : 0.625};
}

std::size_t curveColorIndex(const std::string& inkLabel) {
  // The "#" is kept and required here: "# LC Curve" becomes "#lccurve" and gives 4, while "LC
  // Curve" falls through to 0.
  const std::string key = squeezed(inkLabel, false);
  if (key == "#mkcurve" || key == "#pkcurve") return 0;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (key == std::string("#") + codes[i] + "curve") return i;
  return 0;
}

std::size_t inkLineColorIndex(const std::string& channelLabel) {
  // With "#" dropped, "#LC Curve" and "Light Cyan Curve" both give 4. The ending "curve" is still
  // required, so a bare "LC" gives 0.
  const std::string key = squeezed(channelLabel, true);
  if (key == "mkcurve" || key == "pkcurve") return 0;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (key == std::string(codes[i]) + "curve") return i;
  for (const auto& [name, index] : spelled)
    if (key == std::string(name) + "curve") return index;
  return 0;
}

}  // namespace app
