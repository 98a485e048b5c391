/*
 * Turns ink curves and a manifest into the XML text of a curve set and saves it as a file named
 * after the set. Channels and ink labels are parallel lists: entry n of one belongs to entry n of
 * the other. Each label is reduced to an ink code, which the fixed table maps to a slot name, and
 * unused or silent channels are dropped. The document function does all the checking and throws a
 * WriterError on the first problem; write calls it before touching the disk, so refused input
 * leaves an existing file as it was.
 */
#include "VelinorApp/Store/SorvaneCurveSetWriter.hpp"

#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace app {
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Serves both element text and attribute values, which is why the double quote is replaced too.
// Apostrophes can stay because attributes here are always enclosed in double quotes.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass is the same as replacing "&" first and then the others.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The ink name of a channel label: the marker's ink, else the trimmed label.
std::string inkName(const std::string& label) {
  if (auto ink = SorvaneCurveSetWriter::strippedCommentLine(label)) return *ink;
  return platform::trim(label);
}

// Looks up the ink code, such as LK, and not the slot name. An ink without an entry gets "1"; a
// given value is limited to 0 through 1 and written with three decimals, so 1.2 becomes "1.000"
// and 0.25 becomes "0.250".
std::string darknessText(const SorvaneCurveSetWriter::Darkness& darkness, const std::string& ink) {
  const auto it = darkness.find(ink);
  if (it == darkness.end()) return "1";
  return platform::formatC("%.3f", std::clamp(it->second, 0.0, 1.0));
}

// Not a number counts as 0, so a stray NaN can neither stop the writer nor
// put a non-integer into the file.
long curveValue(double v) {
  // Written as a negated test because every comparison with NaN is false; negative values take the
  // same way out.
  if (!(v > 0)) return 0;
  // Limiting before rounding keeps the result within 0 to 65535 and within the range of long:
  // 70000 gives 65535, and 12.5 gives 13.
  return std::lround(std::min(v, 65535.0));
}

}  // namespace

SorvaneCurveSetWriter::Manifest::Manifest(std::string name_, std::string driver_, long rawChannels_)
    : name(std::move(name_)), driver(std::move(driver_)), rawChannels(rawChannels_) {}

SorvaneCurveSetWriter::WriterError SorvaneCurveSetWriter::WriterError::invalidName(const std::string& name) {
  return {Kind::invalidName, name,
          "invalid curve set name " + quoted(name) + " (letter first, then letters, digits, - or _, max 40)"};
}
SorvaneCurveSetWriter::WriterError SorvaneCurveSetWriter::WriterError::unknownChannel(const std::string& ink) {
  return {Kind::unknownChannel, ink, "unknown quad channel " + quoted(ink)};
}
SorvaneCurveSetWriter::WriterError SorvaneCurveSetWriter::WriterError::wrongPointCount(const std::string& channel,
                                                                                       std::size_t count) {
  return {Kind::wrongPointCount, channel,
          "channel " + channel + " has " + std::to_string(count) + " values, expected 256", count};
}
SorvaneCurveSetWriter::WriterError SorvaneCurveSetWriter::WriterError::cannotWrite(
    const std::filesystem::path& file) {
  return {Kind::cannotWrite, file.string(), "cannot write " + file.string()};
}
SorvaneCurveSetWriter::WriterError SorvaneCurveSetWriter::WriterError::noCurves() {
  return {Kind::noCurves, "", "no curves to write"};
}

// Built once on first use and shared afterwards. Keys are matched with their case, K and PK both
// lead to the Black slot, and a code missing here makes document throw.
const std::map<std::string, std::string>& SorvaneCurveSetWriter::channelNames() {
  static const std::map<std::string, std::string> names{
      {"K", "Black"},          {"PK", "Black"},   {"MK", "MatteBlack"}, {"C", "Cyan"},
      {"LC", "LightCyan"},     {"M", "Magenta"},  {"LM", "LightMagenta"}, {"Y", "Yellow"},
      {"DY", "DarkYellow"},    {"LK", "LightBlack"}, {"LLK", "LightLightBlack"}, {"OR", "Orange"},
      {"GR", "Green"},         {"R", "Red"},      {"B", "Blue"},        {"V", "Violet"},
      {"GL", "Gloss"},
  };
  return names;
}

// The rule also protects the file name that write builds from it, since dots, slashes and spaces
// are refused. "Matte-2" passes and "2-Matte" fails on its first character. Letters are compared
// as ASCII ranges, so accented letters fail whatever the locale, and the limit of 40 counts bytes.
bool SorvaneCurveSetWriter::isValidName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!isLetter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Recognizes a marker made of an ink code followed by the word "curve" in any case. "# LK Curve"
// and "LK curve" both give LK, while "# LK" gives none because the second word is missing.
std::optional<std::string> SorvaneCurveSetWriter::strippedCommentLine(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == '#' || isBlankOrTab(line[start]))) ++start;
  std::vector<std::string_view> pieces;
  std::size_t i = start;
  // Stops after two words, so anything following "curve" is ignored.
  while (i < line.size() && pieces.size() < 2) {
    while (i < line.size() && isBlankOrTab(line[i])) ++i;
    const std::size_t begin = i;
    while (i < line.size() && !isBlankOrTab(line[i])) ++i;
    // Trailing blanks leave an empty stretch at the end of the line, which must not count as a
    // word.
    if (i > begin) pieces.push_back(line.substr(begin, i - begin));
  }
  if (pieces.size() < 2 || platform::lowercased(pieces[1]) != "curve") return std::nullopt;
  return std::string(pieces[0]);
}

// The leading space lets calls be chained straight after a tag name. An unset value leaves the
// attribute out, whereas an empty string still writes it with empty quotes.
std::string SorvaneCurveSetWriter::attribute(std::string_view name, const std::optional<std::string>& value) {
  if (!value) return "";
  return " " + std::string(name) + "=\"" + escaped(*value) + "\"";
}

// Infers the count from telltale inks, not from the number of labels, so unused entries do not
// raise it. The document function writes manifest.rawChannels as given and does not call this.
int SorvaneCurveSetWriter::rawChannelCount(const std::vector<std::string>& inks) {
  std::set<std::string> names;
  for (const auto& entry : inks) {
    // Trimmed as slot names are, so " LK" counts as LK.
    auto name = inkName(entry);
    if (!name.empty()) names.insert(std::move(name));
  }
  const auto has = [&](std::initializer_list<const char*> any) {
    return std::any_of(any.begin(), any.end(), [&](const char* n) { return names.count(n) > 0; });
  };
  // Tested from the largest set down, as bigger sets can contain the inks of smaller ones. K, C,
  // M, Y, LC and LK give 7 because LK is tested before LC; K, C, M and Y alone match nothing and
  // give 4.
  if (has({"V", "OR", "GR"})) return 10;
  if (has({"LLK", "GL"})) return 8;
  if (has({"LK"})) return 7;
  if (has({"LC"})) return 6;
  return 4;
}

std::string SorvaneCurveSetWriter::document(const Channels& channels, const std::vector<std::string>& inks,
                                            const Manifest& manifest, const Darkness& darkness,
                                            const platform::Clock& clock) {
  if (!isValidName(manifest.name)) throw WriterError::invalidName(manifest.name);
  // Labels are read by channel index below, so lists of different lengths are refused here with
  // the same error as an empty one.
  if (channels.empty() || channels.size() != inks.size()) throw WriterError::noCurves();

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<sorvaneCurveSet" + attribute("version", "1") + attribute("name", manifest.name) + ">\n";
  // Left without its closing bracket, because the branches below decide whether the element is
  // self-closing or holds a slot order.
  const std::string printer = " <printer" + attribute("driver", manifest.driver) +
                              attribute("inkset", manifest.inkset) +
                              attribute("rawChannels", std::to_string(manifest.rawChannels));
  if (manifest.slotOrder && !manifest.slotOrder->empty()) {
    std::string order;
    // Joins with single spaces and none in front: K, then C, gives "K C".
    for (const auto& slot : *manifest.slotOrder) order += (order.empty() ? "" : " ") + slot;
    out += printer + ">\n  <slotOrder>" + escaped(order) + "</slotOrder>\n </printer>\n";
  } else {
    out += printer + "/>\n";
  }
  out += " <calibration" + attribute("resolution", manifest.resolution) +
         attribute("blackPosition", manifest.blackPosition) + attribute("mediaType", manifest.mediaType) +
         attribute("inputSlot", manifest.inputSlot) + attribute("dither", manifest.dither) +
         attribute("direction", manifest.direction) +
         attribute("calibrated", std::string(manifest.calibrated ? "true" : "false")) + "/>\n";
  // Kept open in the same way until it is known whether there are notes to enclose.
  const std::string meta = " <meta" + attribute("inkSetLabel", manifest.inkSetLabel) +
                           attribute("source", manifest.source) + attribute("sourceFormat", manifest.sourceFormat) +
                           attribute("generator", manifest.generator) +
                           attribute("created", platform::formatISO8601(clock.now()));
  if (manifest.notes && !manifest.notes->empty())
    out += meta + ">\n  <notes>" + escaped(*manifest.notes) + "</notes>\n </meta>\n";
  else
    out += meta + "/>\n";
  out += " <input name=\"Gray\">\n";

  int slots = 0;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::string ink = inkName(inks[c]);
    // Must precede the table lookup, which would reject both cases as unknown channels. "Not Used"
    // arrives here whole, since its second word is not "curve" and the label is therefore just
    // trimmed.
    if (ink.empty() || ink == "Not Used") continue;
    const auto slot = channelNames().find(ink);
    if (slot == channelNames().end()) throw WriterError::unknownChannel(ink);
    const auto& values = channels[c];
    // Checked before the silence test, so a channel of zeros with the wrong length is still an
    // error. It also keeps the fixed 16 by 16 indexing below within the values.
    if (values.size() != 256) throw WriterError::wrongPointCount(ink, values.size());
    // A channel without a value above 0 gets no slot at all; NaN does not count as above 0.
    if (std::none_of(values.begin(), values.end(), [](double v) { return v > 0; })) continue;
    // Names come from the fixed table and the darkness text is digits: nothing to escape.
    out += "  <slot name=\"" + slot->second + "\" darkness=\"" + darknessText(darkness, ink) + "\">\n";
    out += "   <curve wrap=\"nowrap\" type=\"linear\" gamma=\"0\">\n";
    out += "    <sequence count=\"256\" lower-bound=\"0\" upper-bound=\"65535\">\n";
    for (std::size_t row = 0; row < 16; ++row) {
      for (std::size_t k = 0; k < 16; ++k) {
        if (k > 0) out += ' ';
        // Sixteen rows of sixteen cover indexes 0 to 255 in order: row 2, position 3 is value 35.
        out += std::to_string(curveValue(values[row * 16 + k]));
      }
      out += '\n';
    }
    out += "    </sequence>\n   </curve>\n  </slot>\n";
    ++slots;
  }
  // Reached when every channel was unused or silent, so a document without slots is not returned.
  if (slots == 0) throw WriterError::noCurves();
  out += " </input>\n</sorvaneCurveSet>\n";
  return out;
}

std::filesystem::path SorvaneCurveSetWriter::write(const Channels& channels, const std::vector<std::string>& inks,
                                                   const Manifest& manifest, const Darkness& darkness,
                                                   const std::filesystem::path& folder,
                                                   const platform::Clock& clock) {
  // Builds the whole text first, so its errors reach the caller unchanged and not as cannotWrite.
  const std::string text = document(channels, inks, manifest, darkness, clock);
  // The name passed isValidName, so it cannot leave the folder.
  const auto file = folder / (manifest.name + ".sorvanecurves");
  try {
    platform::writeFileAtomically(file, text);
  } catch (const std::exception&) {
    // Replaces the file layer's exception with the writer's own type, which carries the path but
    // not the underlying reason.
    throw WriterError::cannotWrite(file);
  }
  return file;
}

}  // namespace app
