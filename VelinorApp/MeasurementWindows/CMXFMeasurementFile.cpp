/*
 * Turns the text of a CxF document into Lab values under D50. processMeasurements joins the raw
 * lines and parsePatches walks the XML with Expat, whose callbacks gather one object at a time in
 * a CMXFParserDelegate and emit a patch as the object closes. The patches of a single measurement
 * condition are then sorted by position and taken through spectralToXYZ and xyzToLabD50. The
 * results collect in measuredLab, which feeds the located samples, the averaged values and
 * getAllLab.
 */
#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"

#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "shared/measurement/MeasurementAverager.hpp"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace app {

namespace {

// Both ends count: (730 - 380) / 10 + 1 = 36. The four tables share one index, so band k stands
// for 380 + 10k nm.
constexpr int bandCount = 36;  // 380 ... 730 nm

// CIE standard illuminant D50, relative spectral power at 10 nm.
constexpr std::array<double, bandCount> d50{
    24.488, 29.871, 49.308, 56.513, 60.034, 57.818, 74.825, 87.247, 90.612, 91.368, 95.109, 91.963,
    95.724, 96.613, 97.129, 102.099, 100.755, 102.317, 100.000, 97.735, 98.918, 93.499, 97.688, 99.269,
    99.042, 95.722, 98.857, 95.667, 98.190, 103.003, 99.133, 87.381, 91.604, 92.889, 76.854, 86.511};

// CIE 1931 2° standard observer at 10 nm.
constexpr std::array<double, bandCount> xBar{
    0.001368, 0.004243, 0.014310, 0.043510, 0.134380, 0.283900, 0.348280, 0.336200, 0.290800,
    0.195360, 0.095640, 0.032010, 0.004900, 0.009300, 0.063270, 0.165500, 0.290400, 0.433450,
    0.594500, 0.762100, 0.916300, 1.026300, 1.062200, 1.002600, 0.854450, 0.642400, 0.447900,
    0.283500, 0.164900, 0.087400, 0.046770, 0.022700, 0.011359, 0.005790, 0.002899, 0.001440};
// Used twice: as the weight for Y and, together with d50, for the scale that puts a perfect white
// at Y 100.
constexpr std::array<double, bandCount> yBar{
    0.000039, 0.000120, 0.000396, 0.001210, 0.004000, 0.011600, 0.023000, 0.038000, 0.060000,
    0.090980, 0.139020, 0.208020, 0.323000, 0.503000, 0.710000, 0.862000, 0.954000, 0.994950,
    0.995000, 0.952000, 0.870000, 0.757000, 0.631000, 0.503000, 0.381000, 0.265000, 0.175000,
    0.107000, 0.061000, 0.032000, 0.017000, 0.008210, 0.004102, 0.002091, 0.001047, 0.000520};
// Zero from 650 nm on, so readings there add nothing to Z.
constexpr std::array<double, bandCount> zBar{
    0.006450, 0.020050, 0.067850, 0.207400, 0.645600, 1.385600, 1.747060, 1.772110, 1.669200,
    1.287640, 0.812950, 0.465180, 0.272000, 0.158200, 0.078250, 0.042160, 0.020300, 0.008750,
    0.003900, 0.002100, 0.001650, 0.001100, 0.000800, 0.000340, 0.000190, 0.000050, 0.000020,
    0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000};

// CIE Lab of an XYZ on the D50 white (96.42, 100, 82.49).
shared::CIELab xyzToLabD50(const CIEXYZ& xyz) {
  // The two branches meet at t = 216/24389, about 0.008856, where both give 6/29. Below that the
  // straight line takes over: t = 0 gives 4/29, and 116 * 4/29 - 16 makes L 0 for black.
  const auto f = [](double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : t * 841.0 / 108.0 + 4.0 / 29.0;
  };
  const double fx = f(xyz.x / 96.42), fy = f(xyz.y / 100), fz = f(xyz.z / 82.49);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Searches from the right because a namespace URI can contain colons of its own. A name without a
// colon comes back whole.
std::string_view localName(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Expat passes names and values alternately in one flat array that ends with a null name, hence
// the step of two. The returned view points into Expat's memory and must not outlive the callback.
std::optional<std::string_view> attribute(const XML_Char** attributes, std::string_view key) {
  for (auto a = attributes; a[0] != nullptr; a += 2)
    if (std::string_view(a[0]) == key) return std::string_view(a[1]);
  return std::nullopt;
}

// A missing attribute and one that does not parse look the same to the caller, who then keeps the
// value it had.
std::optional<long long> integerAttribute(const XML_Char** attributes, std::string_view key) {
  const auto text = attribute(attributes, key);
  if (!text) return std::nullopt;
  return platform::parseInteger(*text);
}

// The parser's state while it walks one document.
struct CMXFParserDelegate {
  std::vector<CMXFMeasurementFile::CMXFPatch> patches;
  std::optional<std::string> currentObjectType;
  long long currentRow = 0;
  long long currentColumn = 0;
  // Stands when the spectrum carries no usable StartWL.
  long long currentStartWL = 380;
  std::vector<double> currentReflectance;
  bool isInsideReflectanceSpectrum = false;
  std::string reflectanceText;
  bool isInsideLocationTag = false;
  bool isInsideObject = false;
  // Borrowed from parsePatches, which owns it; onDoctype needs it to stop the parse.
  XML_Parser parser = nullptr;

  void didStartElement(std::string_view qualified, const XML_Char** attributes) {
    const auto name = localName(qualified);
    if (name == "Object") {
      isInsideObject = true;
      const auto type = attribute(attributes, "ObjectType");
      // Copied into a string because the attribute text is gone once the callback returns, while
      // the type is needed until the object closes.
      currentObjectType = type ? std::optional<std::string>(std::string(*type)) : std::nullopt;
      // Back to the defaults, so that an object without a location or spectrum does not inherit
      // those of the one before it.
      currentRow = 0;
      currentColumn = 0;
      currentStartWL = 380;
      currentReflectance.clear();
    } else if (name == "ReflectanceSpectrum") {
      isInsideReflectanceSpectrum = true;
      reflectanceText.clear();
      if (const auto start = integerAttribute(attributes, "StartWL")) currentStartWL = *start;
    } else if (name == "TagCollection") {
      // Tags count as a position only within this collection; a Row or Column tag elsewhere is
      // passed over.
      if (attribute(attributes, "Name") == "Location") isInsideLocationTag = true;
    } else if (name == "Tag" && isInsideLocationTag) {
      const auto tag = attribute(attributes, "Name");
      const auto value = integerAttribute(attributes, "Value");
      if (tag == "Column" && value) currentColumn = *value;
      if (tag == "Row" && value) currentRow = *value;
    }
  }

  void didEndElement(std::string_view qualified) {
    const auto name = localName(qualified);
    if (name == "ReflectanceSpectrum") {
      isInsideReflectanceSpectrum = false;
      // A second spectrum in the same object replaces the first instead of extending it.
      currentReflectance.clear();
      const std::string text = platform::trimWhitespaceAndNewlines(reflectanceText);
      std::size_t begin = 0;
      // Splits at single spaces. With "0.1 0.2", 7 characters long, the pieces are 0 to 3 and 4 to
      // 7; the clamp on end lets the last piece through without a space after it, and begin = 8
      // then ends the loop.
      while (begin <= text.size()) {
        const auto end = std::min(text.find(' ', begin), text.size());
        const auto value = platform::parseDouble(std::string_view(text).substr(begin, end - begin));
        // A NaN or infinity would spread through the weighted sums into X, Y and Z.
        if (value && std::isfinite(*value)) currentReflectance.push_back(*value);
        begin = end + 1;
      }
      reflectanceText.clear();
    } else if (name == "TagCollection") {
      isInsideLocationTag = false;
    } else if (name == "Object") {
      // An object counts as complete with a type and at least one reading. Row and column may be
      // missing and are then 0.
      if (isInsideObject && currentObjectType && !currentReflectance.empty())
        patches.push_back({*currentObjectType, currentRow, currentColumn, currentStartWL, currentReflectance});
      isInsideObject = false;
      currentObjectType.reset();
    }
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  static_cast<CMXFParserDelegate*>(data)->didStartElement(name, attributes);
}
void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<CMXFParserDelegate*>(data)->didEndElement(name); }
// Expat may deliver one run of text in several calls and does not end it with a null, so the
// pieces are appended by length and parsed when the element closes.
void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
  auto* delegate = static_cast<CMXFParserDelegate*>(data);
  if (delegate->isInsideReflectanceSpectrum) delegate->reflectanceText.append(text, static_cast<std::size_t>(length));
}
// CxF carries no DTD; refusing one keeps entity expansion and external loads
// out of reach of a hostile file.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  // XML_FALSE makes the stop final: XML_Parse reports an error and the loop in parsePatches ends
  // with the patches gathered so far.
  XML_StopParser(static_cast<CMXFParserDelegate*>(data)->parser, XML_FALSE);
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::vector<CMXFMeasurementFile::CMXFPatch> CMXFMeasurementFile::parsePatches(std::string_view document) {
  // Namespace processing on: names arrive as "uri:local", and the local name
  // is what follows the last colon either way.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", ':'));
  if (!parser) return {};
  CMXFParserDelegate delegate;
  delegate.parser = parser.get();
  XML_SetUserData(parser.get(), &delegate);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onCharacters);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  constexpr std::size_t chunk = 1 << 20;  // XML_Parse takes an int length
  std::size_t offset = 0;
  // Runs at least once, so that an empty document also gets its closing call. A text of 2.5 chunks
  // takes three calls, and the third is marked as last.
  do {
    const std::size_t length = std::min(chunk, document.size() - offset);
    const bool last = offset + length == document.size();
    if (XML_Parse(parser.get(), document.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK)
      break;
    offset += length;
  } while (offset < document.size());
  // patches is a member of a local, which return would copy without the explicit move.
  return std::move(delegate.patches);
}

std::vector<shared::CIELab> CMXFMeasurementFile::getAllLab(const std::vector<std::vector<std::string>>&) {
  return measuredLab;
}

void CMXFMeasurementFile::processMeasurements() {
  if (!rawData || rawData->empty()) return;
  std::string document;
  for (std::size_t i = 0; i < rawData->size(); ++i) {
    // Puts back the line breaks between the raw lines, so that words on neighbouring lines do not
    // run together.
    if (i > 0) document.push_back('\n');
    document += (*rawData)[i];
  }
  const auto patches = parsePatches(document);

  std::vector<CMXFPatch> chosen;
  // The first condition with any patches wins and the others are ignored, so readings taken under
  // different conditions are not mixed. With M1 and M2 patches but no M0, only M1 is used.
  for (const char* condition : {"M0_Measurement", "M1_Measurement", "M2_Measurement"}) {
    std::copy_if(patches.begin(), patches.end(), std::back_inserter(chosen),
                 [&](const CMXFPatch& patch) { return patch.objectType == condition; });
    if (!chosen.empty()) break;
  }
  if (chosen.empty()) return;
  // Row by row, then by column: row 1, column 2 comes before row 2, column 1. Being stable, the
  // sort leaves patches with the same position in document order, including those without a
  // location, which all sit at 0, 0.
  std::stable_sort(chosen.begin(), chosen.end(), [](const CMXFPatch& lhs, const CMXFPatch& rhs) {
    return lhs.row != rhs.row ? lhs.row < rhs.row : lhs.column < rhs.column;
  });
  for (const auto& patch : chosen) measuredLab.push_back(xyzToLabD50(spectralToXYZ(patch.reflectance, patch.startWL)));
  measurementLog().notice("CMXF: Parsed " + std::to_string(measuredLab.size()) + " patches from " +
                          chosen.front().objectType + " condition");
  allLocatedSamples = makeLocatedSamples(measuredLab);

  // The plain readings stand unless the usage asks for averaging and there are at least two
  // samples per step.
  averagedMeasurements = measuredLab;
  if (usage == shared::MeasurementDataUsage::Correction || usage == shared::MeasurementDataUsage::SorvaneDN86x3) {
    samplesPerStep = getAveragedSampleNum();
    if (samplesPerStep >= 2)
      averagedMeasurements = shared::MeasurementAverager(samplesPerStep, measuredLab).averagedMeasurements;
  }
}

CIEXYZ spectralToXYZ(const std::vector<double>& reflectance, long long startWavelength) {
  // 371 is the lowest start that still gives index 0, since integer division cuts -9 / 10 to 0;
  // 370 would give -1 and read before the tables.
  if (startWavelength < 371 || reflectance.empty()) return {};
  // Computed once, on the first call. Reflectances are factors, not percentages: 1.0 in all 36
  // bands gives Y 100, and 0.5 gives Y 50.
  static const double normalization = [] {
    double sum = 0;
    for (int k = 0; k < bandCount; ++k) sum += d50[k] * yBar[k];
    return 100 / sum;
  }();
  // A start off the 10 nm grid is taken as the band below it: the readings
  // are weighted as they stand, not shifted by interpolation.
  const long long first = (startWavelength - 380) / 10;
  if (first >= bandCount) return {};
  // Stops at whichever ends first, the tables or the readings. From 400 nm, first is 2 and 31
  // readings fill bands 2 to 32; from 420 nm, 36 readings lose their last four, which lie past 730
  // nm.
  const long long used = std::min<long long>(bandCount - first, static_cast<long long>(reflectance.size()));
  CIEXYZ xyz;
  for (long long j = 0; j < used; ++j) {
    const auto band = static_cast<std::size_t>(first + j);
    const double factor = reflectance[static_cast<std::size_t>(j)];
    xyz.x += factor * d50[band] * xBar[band];
    xyz.y += factor * d50[band] * yBar[band];
    xyz.z += factor * d50[band] * zBar[band];
  }
  return {xyz.x * normalization, xyz.y * normalization, xyz.z * normalization};
}

}  // namespace app
