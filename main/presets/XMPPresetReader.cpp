/*
 * Reads .xmp presets into ParsedPreset through expat callbacks, and finds such files on disk. read
 * loads the bytes, calls parse and turns failures into XMPReadError. parse routes the callbacks to
 * one Collector, whose start and end methods track the nesting and fill the result's maps. What a
 * list item means depends on the curve or text element open around it, so state set at a start tag
 * must be cleared at the matching end tag.
 */
#include "main/presets/XMPPresetReader.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace tool {
namespace XMPPresetReader {
namespace {

// The older curve elements are collected too, each under its own name, so they cannot replace a
// PV2012 curve in the map.
constexpr std::array<std::string_view, 8> curveElements = {
    "crs:ToneCurvePV2012", "crs:ToneCurvePV2012Red", "crs:ToneCurvePV2012Green",
    "crs:ToneCurvePV2012Blue", "crs:ToneCurve", "crs:ToneCurveRed", "crs:ToneCurveGreen",
    "crs:ToneCurveBlue"};
constexpr std::array<std::string_view, 5> textElements = {
    "crs:Name", "crs:ShortName", "crs:SortName", "crs:Group", "crs:Description"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "x, y": two numbers around one comma; anything else is no point.
std::optional<ParsedPreset::Point> parsePoint(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    if (comma > start) pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (pieces.size() != 2) return std::nullopt;
  // In "0, 255" the second piece begins with a space, so both pieces are trimmed before parsing.
  auto x = platform::parseDouble(trimSpacesAndTabs(pieces[0]));
  auto y = platform::parseDouble(trimSpacesAndTabs(pieces[1]));
  if (!x || !y) return std::nullopt;
  return ParsedPreset::Point{*x, *y};
}

// The parse state of one document.
struct Collector {
  ParsedPreset result;
  // Set only between a curve's start and end tags; while set, list items are read as points rather
  // than text.
  std::optional<std::string> currentCurve;
  std::vector<ParsedPreset::Point> currentCurvePoints;
  std::optional<std::string> currentText;
  bool inDefaultLanguageItem = false;
  std::string characterBuffer;
  // Is 1 directly inside the outermost description. A nested description raises it to 2, and its
  // attributes, curves and texts are then ignored so they cannot overwrite the preset's own.
  int descriptionDepth = 0;
  // Not owned: parse holds the parser and frees it. It is kept here so that onDoctype can stop it.
  XML_Parser parser = nullptr;

  void start(std::string_view name, const XML_Char** attributes) {
    if (name == "rdf:Description") {
      ++descriptionDepth;
      if (descriptionDepth == 1) {
        // expat passes attributes as name, value, name, value, ended by a null name.
        for (auto a = attributes; a[0] != nullptr; a += 2) {
          std::string_view key = a[0];
          if (key.starts_with("crs:")) result.attributes[std::string(key)] = a[1];
        }
      }
    } else if (isOneOf(name, curveElements)) {
      if (descriptionDepth == 1) {
        currentCurve = std::string(name);
        currentCurvePoints.clear();
      }
    } else if (isOneOf(name, textElements)) {
      if (descriptionDepth == 1) currentText = std::string(name);
    } else if (name == "rdf:li") {
      // Character data is appended wherever it occurs, so the whitespace between elements has to
      // be dropped before an item's own text begins.
      characterBuffer.clear();
      inDefaultLanguageItem = false;
      for (auto a = attributes; a[0] != nullptr; a += 2) {
        if (std::string_view(a[0]) == "xml:lang") inDefaultLanguageItem = std::string_view(a[1]) == "x-default";
      }
    }
  }

  void end(std::string_view name) {
    if (name == "rdf:li") {
      std::string text = platform::trimWhitespaceAndNewlines(characterBuffer);
      if (currentCurve) {
        // An item that is no point is skipped and the rest of the curve is kept.
        if (auto point = parsePoint(text)) currentCurvePoints.push_back(*point);
      } else if (currentText && inDefaultLanguageItem) {
        // Only the x-default item is stored; other languages are passed over.
        result.textFields[*currentText] = text;
      }
      characterBuffer.clear();
    } else if (isOneOf(name, curveElements)) {
      if (currentCurve && *currentCurve == name) {
        // Stored at the end tag, so a curve without points still gets an empty entry. A moved-from
        // vector has no guaranteed content, hence the clear below.
        result.curves[*currentCurve] = std::move(currentCurvePoints);
        currentCurve.reset();
        currentCurvePoints.clear();
      }
    } else if (isOneOf(name, textElements)) {
      if (currentText && *currentText == name) currentText.reset();
    } else if (name == "rdf:Description") {
      --descriptionDepth;
    }
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Collector*>(data)->start(name, attributes);
}
void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<Collector*>(data)->end(name); }
void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
  // expat may deliver one run of text in several calls, so each piece is appended and the text is
  // used only at the end tag.
  static_cast<Collector*>(data)->characterBuffer.append(text, static_cast<std::size_t>(length));
}

// Presets never carry a DTD; refusing one keeps entity expansion and any
// external load out of reach of a hostile file.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // XML_FALSE makes the stop final: XML_Parse then reports an error and parse returns nothing.
  XML_StopParser(static_cast<Collector*>(data)->parser, XML_FALSE);
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::optional<ParsedPreset> parse(std::span<const std::uint8_t> document) {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return std::nullopt;
  Collector collector;
  collector.parser = parser.get();
  XML_SetUserData(parser.get(), &collector);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onCharacters);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  // Feed in pieces: XML_Parse takes an int length.
  constexpr std::size_t chunk = 1 << 20;
  std::size_t offset = 0;
  // The body runs once even for an empty document, so expat gets its final call and reports the
  // missing root element. A document of 2.5 MiB goes in as 1, 1 and 0.5 MiB, with only the last
  // piece marked final.
  do {
    std::size_t length = std::min(chunk, document.size() - offset);
    bool last = offset + length == document.size();
    auto status = XML_Parse(parser.get(), reinterpret_cast<const char*>(document.data()) + offset,
                            static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
    if (status != XML_STATUS_OK) return std::nullopt;
    offset += length;
  } while (offset < document.size());
  return std::move(collector.result);
}

std::optional<ParsedPreset> parse(std::string_view document) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
}

ParsedPreset read(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(file);
  } catch (const std::exception& error) {
    throw XMPReadError::unreadable(file, error.what());
  }
  auto parsed = parse(bytes);
  if (!parsed) throw XMPReadError::notAPreset(file, "the XML did not parse");
  // Texts alone do not count: a file with just a name is refused.
  if (parsed->attributes.empty() && parsed->curves.empty()) {
    throw XMPReadError::notAPreset(file, "no camera-raw settings found in it");
  }
  return std::move(*parsed);
}

std::vector<std::filesystem::path> presetFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return found;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    // A failure partway ends the walk but keeps the paths found so far.
    if (error) break;
    const auto name = it->path().filename().string();
    if (name.starts_with(".")) {
      // For a hidden folder, skipping the entry is not enough; this also keeps the walk from
      // descending into it.
      it.disable_recursion_pending();
      continue;
    }
    auto extension = it->path().extension().string();
    // Lowers ASCII letters only, whatever the locale, so ".XMP" matches.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (extension == ".xmp") found.push_back(it->path());
  }
  // Byte order of UTF-8 is code-point order.
  std::stable_sort(found.begin(), found.end(),
                   [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  return found;
}

}  // namespace XMPPresetReader
}  // namespace tool
