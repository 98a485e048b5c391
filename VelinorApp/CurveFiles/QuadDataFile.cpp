/*
 * Turns the text of a .quad file into ink channels and translates between ink names, marker lines
 * and header lines. load decodes the bytes into rawQuadData without interpreting them;
 * parseQuadData then checks the first line against the known headers, gathers the notes up to the
 * first channel marker, and reads a marker and 256 values for each ink the header names. The
 * notes, inks and curves are stored only after the last channel has been read, so a file that
 * breaks off leaves no half-filled document.
 */
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <array>

namespace app {

namespace {

// Limit on kept notes. Once it is reached, the next line is taken as the first channel's marker
// whatever it says.
constexpr int kMaxNoteLines = 251;

// The search goes on from the point of the cut and does not look back, so a match formed across
// the cut stays: removing "# " from "##  x", with two blanks, leaves "# x".
std::string removingAll(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

// Ignores the case of ASCII letters, so "CURVE" and "curve" both count.
bool endsWithCurve(const std::string& text) {
  if (text.size() < 5) return false;
  std::string tail = text.substr(text.size() - 5);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == "curve";
}

// Works on code points, so that white space outside ASCII is noticed too.
bool containsWhitespaceOrNewline(const std::string& text) {
  for (char32_t c : platform::codePoints(text))
    if (platform::isWhitespace(c) || platform::isNewline(c)) return true;
  return false;
}

// Cuts at the two ends only; blanks between words stay.
std::string trimHashesAndBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  auto trimmed = [](char c) { return c == '#' || c == ' ' || c == '\t'; };
  while (begin < end && trimmed(text[begin])) ++begin;
  while (end > begin && trimmed(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string trimBlanks(std::string_view text) { return platform::trimCharacters(text, " \t"); }

}  // namespace

// The eight ink orders QuadToneRIP writes; chrome profiles lay their slots
// out by the same table.
const std::vector<std::vector<std::string>>& QuadDataFile::knownInkLists() {
  return shared::SorvaneChromeProfile::quadToneRIPChannelLists();
}

// hasKnownHeader compares whole lines with this text, so changing a single character here would
// stop existing files from being recognised.
std::string QuadDataFile::headerLine(const std::vector<std::string>& inkList) {
  std::string line = "## QuadToneRIP ";
  for (std::size_t i = 0; i < inkList.size(); ++i) line += (i ? "," : "") + inkList[i];
  return line;
}

// The whole line must match; a trailing blank is enough to make it an ordinary note.
bool QuadDataFile::isFirstChannelMarker(const std::string& line) {
  static const std::array<std::string_view, 8> markers = {"# K Curve",  "K Curve",    "MK Curve",   "# K curve",
                                                          "# K CURVE",  "# MK Curve", "# MK curve", "# MK CURVE"};
  return std::find(markers.begin(), markers.end(), line) != markers.end();
}

// Without the carriage returns removed, lines ending in CR LF would match neither a header nor a
// marker.
std::vector<std::string> QuadDataFile::linesOfText(const std::string& text) {
  return platform::splitLinesLF(removingAll(text, "\r"));
}

std::shared_ptr<QuadDataFile> QuadDataFile::load(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(file, platform::fileKinds::curve);
  } catch (const platform::FileError&) {
    return nullptr;
  }
  return load(bytes, file.filename().string());
}

std::shared_ptr<QuadDataFile> QuadDataFile::load(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  auto document = std::make_shared<QuadDataFile>();
  document->rawQuadData = linesOfText(platform::decodeCurveFileText(bytes));
  document->fileName = fileName;
  return document;
}

std::shared_ptr<QuadDataFile> QuadDataFile::read(const std::filesystem::path& file) {
  auto document = load(file);
  if (document) document->parseQuadData(document->rawQuadData);
  return document;
}

// The order of the inks counts as well: the same inks in an order that is not in the known lists
// are refused.
bool QuadDataFile::hasKnownHeader() const {
  if (rawQuadData.empty()) return false;
  for (const auto& list : knownInkLists())
    if (headerLine(list) == rawQuadData.front()) return true;
  return false;
}

int QuadDataFile::knownInkCount() const {
  for (const auto& list : knownInkLists())
    if (!rawQuadData.empty() && headerLine(list) == rawQuadData.front()) return static_cast<int>(list.size());
  return 0;
}

// The header is looked up in rawQuadData while the lines are consumed from a copy of the argument,
// so both must hold the same text.
void QuadDataFile::parseQuadData(const std::vector<std::string>& lines) {
  quadCurveCopy.assign(lines.begin(), lines.end());
  if (!hasKnownHeader() || quadCurveCopy.empty()) return;
  const int inks = knownInkCount();
  std::size_t next = 0;  // the first line of quadCurveCopy not yet consumed
  auto take = [&]() -> std::optional<std::string> {
    if (next >= quadCurveCopy.size()) return std::nullopt;
    return quadCurveCopy[next++];
  };
  // Lines are consumed by moving next and erased together here, on success and on failure alike.
  // Until then an index into quadCurveCopy is also the position in the file, which the line
  // numbers in the messages rely on.
  auto finish = [&] { quadCurveCopy.erase(quadCurveCopy.begin(), quadCurveCopy.begin() + static_cast<long>(next)); };
  auto giveUp = [&](const std::string& why) {
    finish();
    curveFilesLog().error("[QuadDataFile] " + fileName + ": " + why + "; the file gives no channels");
  };

  // Header and notes.
  std::vector<std::string> notes;
  if (isQuad) notes.push_back(rawQuadData.front());
  // There is a line to take, because an empty copy has already returned above.
  const std::string header = *take();
  notes.push_back(header);
  // A note line that is a header (this one's echo, or another's) is never
  // written back; taking it would add a line each time a curve is read and
  // saved, and counting it would shift where the notes end once it is gone.
  bool markerFound = false;
  for (int kept = 0; kept < kMaxNoteLines;) {
    if (next >= quadCurveCopy.size()) break;
    if (isFirstChannelMarker(quadCurveCopy[next])) {
      markerFound = true;
      break;
    }
    std::string line = *take();
    if (isHeaderEcho(removingAll(line, "# "))) continue;
    notes.push_back(std::move(line));
    ++kept;
  }
  // Stopping at the note limit without a marker is accepted as long as lines remain.
  if (!markerFound && next >= quadCurveCopy.size()) return giveUp("no first channel marker");

  // Channels.
  std::vector<std::string> markers;
  QuadCurves channels;
  std::size_t unreadable = 0;
  std::string firstUnreadable;
  std::size_t clamped = 0;
  std::string firstClamped;
  for (int channel = 0; channel < inks; ++channel) {
    const auto marker = take();
    if (!marker) return giveUp("it ends before channel " + std::to_string(channel + 1));
    // The marker's text is not checked. If a channel has 257 values, the last one is taken as the
    // next marker and the real marker is read as a first value.
    markers.push_back(*marker);
    std::vector<double> values;
    values.reserve(256);
    for (int step = 0; step < 256; ++step) {
      // Counted from 1, and taken before take() moves next forward.
      const std::size_t lineNumber = next + 1;
      const auto line = take();
      if (!line)
        return giveUp("channel " + inkNameFromCurveMarker(*marker) + " ends after " + std::to_string(step) +
                       " values");
      const auto value = platform::parseDouble(*line);
      // The first value is held to a stricter rule than the rest because text here suggests that
      // the lines are out of step; later unreadable values are read as 0 and counted.
      if (!value && step == 0)
        return giveUp("the first value of channel " + inkNameFromCurveMarker(*marker) + " (line " +
                       std::to_string(lineNumber) + ") is not a number");
      if (!value && unreadable++ == 0)
        firstUnreadable = "line " + std::to_string(lineNumber) + " of channel " + inkNameFromCurveMarker(*marker);
      // Taken into the .quad range here, as the writer would: a value out of
      // range (not a number, infinite, negative, above 65535) would otherwise
      // reach the editors and the curve arithmetic as it stands.
      double v = value.value_or(0.0);
      // Written as a negated range test so that a value that is not a number fails it too. That
      // value and -3 become 0, while infinity and 70000 become 65535.
      if (!(v >= 0 && v <= 65535)) {
        if (clamped++ == 0)
          firstClamped = "line " + std::to_string(lineNumber) + " of channel " + inkNameFromCurveMarker(*marker);
        v = v > 65535 ? 65535 : 0;
      }
      values.push_back(v);
    }
    channels.push_back(std::move(values));
  }
  finish();
  if (unreadable > 0)
    curveFilesLog().notice("[QuadDataFile] " + fileName + ": read " + std::to_string(unreadable) +
                           " value line(s) that are not numbers as 0, the first at " + firstUnreadable);
  if (clamped > 0)
    curveFilesLog().notice("[QuadDataFile] " + fileName + ": read " + std::to_string(clamped) +
                           " value(s) outside 0 ... 65535 (not a number, infinite, negative or too large) as 0 or "
                           "65535, the first at " +
                           firstClamped);

  numInks = inks;
  std::string joined;
  for (std::size_t i = 0; i < notes.size(); ++i) joined += (i ? "\n" : "") + notes[i];
  // Removes "# " wherever it occurs, so the header "## QuadToneRIP K,C" becomes "#QuadToneRIP K,C"
  // in the notes. printerInfo keeps the line unchanged.
  quadNotes = removingAll(joined, "# ");
  printerInfo = notes.front();
  // Appends where the other fields are replaced, so a second parse would list every ink twice.
  inkList.insert(inkList.end(), markers.begin(), markers.end());
  // Input and output start as equal but separate copies; editing one leaves the other alone.
  inputQuadCurveArray = channels;
  outputQuadCurveArray = std::move(channels);
}

std::vector<std::string> QuadDataFile::curveMarkerLine(const std::vector<std::string>& names) {
  std::vector<std::string> markers;
  markers.reserve(names.size());
  for (const auto& name : names) markers.push_back("# " + name + " Curve");
  return markers;
}

// "# LLK Curve" is trimmed to "LLK Curve", loses its last word and ends as "LLK". For "# Curve"
// nothing would be left, so the marker itself is returned.
std::string QuadDataFile::inkNameFromCurveMarker(const std::string& marker) {
  std::string name = trimHashesAndBlanks(marker);
  if (endsWithCurve(name)) name = trimBlanks(name.substr(0, name.size() - 5));
  return name.empty() ? marker : name;
}

// Stricter than inkNameFromCurveMarker: "# Light K Curve" gives none because of the inner blank,
// and "# Curve" gives none because nothing remains.
std::optional<std::string> QuadDataFile::inkCodeFromCurveMarker(const std::string& marker) {
  std::string code = platform::trimWhitespaceAndNewlines(removingAll(marker, "#"));
  if (platform::codePoints(code).size() > 4 && endsWithCurve(code))
    code = platform::trimWhitespaceAndNewlines(code.substr(0, code.size() - 5));
  if (code.empty() || containsWhitespaceOrNewline(code)) return std::nullopt;
  return platform::uppercased(code);
}

// Text after the list is ignored: "## QuadToneRIP K,C extra" gives K and C. Empty entries are
// kept, so "K,,C" gives three parts, the middle one empty.
std::optional<std::vector<std::string>> QuadDataFile::inkListFromHeaderLine(const std::string& line) {
  constexpr std::string_view prefix = "## QuadToneRIP";
  if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::size_t at = prefix.size();
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  // The list runs to the next white-space or line-break character.
  const std::u32string rest = platform::codePoints(line.substr(at));
  std::u32string word;
  for (char32_t c : rest) {
    if (platform::isWhitespace(c) || platform::isNewline(c)) break;
    word.push_back(c);
  }
  if (word.empty()) return std::nullopt;
  std::vector<std::string> parts;
  std::string text = platform::fromCodePoints(word);
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A channel whose values all stay below 1, such as 0.9, counts as having no ink, and so does an
// empty one.
bool QuadDataFile::channelHasInk(const std::vector<double>& channel) {
  return std::any_of(channel.begin(), channel.end(), valueHasInk);
}

}  // namespace app
