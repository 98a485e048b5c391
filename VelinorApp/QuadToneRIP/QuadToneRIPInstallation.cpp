#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"

#include "platform/core/Text.hpp"

#include <map>
#include <string>

namespace app {

InkColor QuadToneRIPInstallation::normalizedChannelName(std::string_view label) {
  static const std::map<std::string, std::size_t, std::less<>> entries{
      {"kcurve", 0},           {"mkcurve", 0},           {"pkcurve", 0},
      {"ccurve", 1},           {"mcurve", 2},            {"ycurve", 3},
      {"lccurve", 4},          {"lightcyancurve", 4},    {"lmcurve", 5},
      {"lightmagentacurve", 5}, {"lkcurve", 6},          {"lightblackcurve", 6},
      {"llkcurve", 7},         {"lightlightblackcurve", 7}, {"orcurve", 8},
      {"orangecurve", 8},      {"grcurve", 9},           {"greencurve", 9},
      {"vcurve", 10},          {"violetcurve", 10},      {"rcurve", 11},
      {"redcurve", 11},        {"bcurve", 12},           {"bluecurve", 12},
      {"glcurve", 13},         {"glosscurve", 13},
  };
  std::u32string kept;
  for (const char32_t c : platform::codePoints(label))
    if (c != U'#' && !platform::isWhitespace(c) && !platform::isNewline(c)) kept += c;
  const std::string stripped = platform::fromCodePoints(kept);
  const auto it = entries.find(platform::lowercased(stripped));
  return inkCurvePalette()[it == entries.end() ? 0 : it->second];
}

}  // namespace app
