/*
 * Checks how sheet values are written to JSON text and read back: the exact text forms, which keys
 * may be absent, which input is refused, and what equality compares. One helper builds an image
 * with its optional members filled in, for round trips and text checks. Two others give JSON with
 * just the required keys, and the decoding tests erase, null or replace parts of it so that each
 * failure has one cause. Bad input must raise the decoding error and unwritable values the
 * encoding error, never yield a partial value.
 */
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SheetJSON.hpp"
#include "tests/app/Sheets/SheetPrinters.hpp"

#include "platform/core/Process.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace app;

namespace {

const char* const anID = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Sets each optional member, so a field dropped by encoding, decoding or comparison is noticed.
// The path holds spaces, # and %, which a file URL has to escape, and the profile name holds a
// non-ASCII letter.
PlacedImage fullImage() {
  PlacedImage image(*UUID::fromString(anID), "/photos/A day at the sea #1 (100%).tif", Rect{36, 72, 288, 216});
  image.mirrorOverride = false;
  image.rotationQuarterTurns = 3;
  image.edits.brightness = 0.1;
  image.edits.contrast = 1.25;
  image.edits.levels = Levels{0.02, 0.97, 1.1, 0, 1};
  image.edits.toneCurve = std::vector<Point>{{0, 0}, {0.5, 0.55}, {1, 1}};
  TileProfile profile;
  profile.curve = {0, 12.5, 100};
  profile.name = "Pt/Pd Hahnemühle";
  profile.processKind = ProcessKind::positive;
  profile.ramps = SoftProofRamps{{{95, 1, 2}, {5, 0, -1}}, {{96, 0, 0}}};
  profile.calibrationContext = "March";
  profile.curveDomain = CorrectionDomain::negative;
  profile.sourceURL = std::filesystem::path("/curves/ptpd.quad");
  image.profile = profile;
  image.margins = MarginInsets{1, 2, 3, 4};
  image.markStyle = TrimMarkStyle::crosshair;
  image.chartCaption = ChartCaption{"Chart", "PK7", 2, "Velinor"};
  return image;
}

// Holds only the keys an image cannot be decoded without. The frame is origin first, then size.
// Some tests replace pieces of its dumped text, such as "brightness":0, so changing a value here
// means changing those searches too.
nlohmann::json minimalImageJSON() {
  return nlohmann::json::parse(std::string(R"({"id":")") + anID +
                               R"(","sourceURL":"file:///a.tif","frame":[[36,72],[288,216]],)"
                               R"("edits":{"brightness":0,"contrast":1,"highlights":0,"shadows":0}})");
}

// Must stay free of keys that have a decode default; otherwise the missing-key step of
// LayoutDecodeDefaults would no longer test a missing key.
nlohmann::json minimalLayoutJSON() {
  return nlohmann::json::parse(R"({"paperSize":[612,792],"imageableBounds":[[18,18],[576,756]],)"
                               R"("orientation":"portrait","renderMode":"negative","borderInches":0,)"
                               R"("showRegistrationMarks":false,"showProfileLabels":false,"mirrorDefault":true})");
}

// Another exception type fails the check as well, so errors from the JSON library have to arrive
// as DecodingError.
template <class T>
void expectDecodeFails(const nlohmann::json& json) {
  EXPECT_THROW(T::fromJSON(json), platform::DecodingError) << json.dump();
}

}  // namespace

TEST(SheetDocumentTypes, EveryTypeRoundTripsEqual) {
  SheetDocument document;
  document.images = {fullImage(), PlacedImage(UUID(), "/b.png", Rect{0, 0, 10, 20})};
  document.defaultProfile = fullImage().profile;
  document.defaultProcessKind = ProcessKind::positive;
  // Layout members with a decode default get a different value here, because a lost key would
  // otherwise decode to the same value and go unnoticed.
  document.layout.colorProfilePath = "/usr/share/color/icc/printer.icc";
  document.layout.outputMode = SheetOutputMode::positivePrint;
  document.layout.pixelColorMode = PixelColorMode::appManagedRGB;
  document.layout.colorIntent = SorvaneRenderingIntent::absoluteColorimetric;
  document.layout.defaultMargins = {5, 6, 7, 8};
  document.layout.defaultMarkStyle = TrimMarkStyle::line;
  document.layout.orientation = PaperOrientation::landscape;
  document.layout.renderMode = SheetRenderMode::softProof;
  document.layout.mirrorPositive = true;

  const std::string text = sheetjson::encode(document);
  EXPECT_EQ(sheetjson::decode<SheetDocument>(text), document);
  EXPECT_EQ(sheetjson::decode<SheetLayout>(sheetjson::encode(document.layout)), document.layout);
  EXPECT_EQ(sheetjson::decode<PlacedImage>(sheetjson::encode(fullImage())), fullImage());
  EXPECT_EQ(sheetjson::decode<TileProfile>(sheetjson::encode(*document.defaultProfile)), *document.defaultProfile);
  EXPECT_EQ(sheetjson::decode<ImageEdits>(sheetjson::encode(fullImage().edits)), fullImage().edits);
  EXPECT_EQ(sheetjson::decode<SheetDocument>(sheetjson::encode(SheetDocument())), SheetDocument());
}

TEST(SheetDocumentTypes, PlacedImageIsCompactTextWithPlatformForms) {
  const std::string text = sheetjson::encode(fullImage());
  const auto json = nlohmann::json::parse(text);
  // nlohmann::json keeps object keys sorted, so this equality also fixes the key order of the
  // encoded text.
  EXPECT_EQ(json.dump(), text);  // no spaces or line breaks between tokens
  EXPECT_EQ(json["id"], anID);
  EXPECT_EQ(json["sourceURL"], "file:///photos/A%20day%20at%20the%20sea%20%231%20(100%25).tif");
  // The library compares integers and floating-point numbers by value, so 36 and 36.0 both pass
  // here.
  EXPECT_EQ(json["frame"], nlohmann::json::parse("[[36,72],[288,216]]"));
  EXPECT_EQ(json["edits"]["toneCurve"], nlohmann::json::parse("[[0,0],[0.5,0.55],[1,1]]"));
  EXPECT_EQ(json["profile"]["processKind"], "positive");
  EXPECT_EQ(json["profile"]["curveDomain"], "negative");
  EXPECT_EQ(json["markStyle"], "crosshair");
  EXPECT_EQ(json["mirrorOverride"], false);
  EXPECT_EQ(json["profile"]["ramps"]["measured"][0], nlohmann::json::parse(R"({"L":95,"a":1,"b":2})"));
}

TEST(SheetDocumentTypes, CompactPlacedImageReadsInJq) {
  const std::filesystem::path jq = "/usr/bin/jq";
  if (!std::filesystem::exists(jq)) GTEST_SKIP() << "jq is not installed";
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "placed.json";
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    const std::string text = sheetjson::encode(fullImage());
    std::fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the buffered text; jq runs afterwards and would otherwise see an empty or
    // partial file.
    std::fclose(f);
  }
  platform::ProcessRequest request;
  request.executable = jq;
  // -r prints strings without quotes, and the comma yields one line per result: the id, the
  // frame's width 288, and the profile name.
  request.arguments = {"-r", ".id, .frame[1][0], .profile.name", file.string()};
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, std::string(anID) + "\n288\nPt/Pd Hahnemühle\n");
}

TEST(SheetDocumentTypes, AbsentOptionalsAreNotWritten) {
  PlacedImage image(UUID(), "/a.tif", Rect{0, 0, 1, 1});
  const auto json = nlohmann::json::parse(sheetjson::encode(image));
  // Empty optionals leave no key at all, while members with a plain default are still written.
  for (const char* key : {"mirrorOverride", "profile", "chartCaption"}) EXPECT_FALSE(json.contains(key)) << key;
  for (const char* key : {"rotationQuarterTurns", "margins", "markStyle"}) EXPECT_TRUE(json.contains(key)) << key;
  EXPECT_FALSE(json["edits"].contains("levels"));
  EXPECT_FALSE(json["edits"].contains("toneCurve"));
  const auto layout = nlohmann::json::parse(sheetjson::encode(SheetLayout()));
  EXPECT_FALSE(layout.contains("colorProfilePath"));
  // Eight required keys plus the eleven with defaults make 19, less the unset colorProfilePath. A
  // new layout member changes this count.
  EXPECT_EQ(layout.size(), 18u);
  EXPECT_FALSE(nlohmann::json::parse(sheetjson::encode(SheetDocument())).contains("defaultProfile"));
}

TEST(SheetDocumentTypes, MinimalPlacedImageTakesItsDecodeDefaults) {
  const PlacedImage image = PlacedImage::fromJSON(minimalImageJSON());
  EXPECT_EQ(image.id().uuidString(), anID);
  EXPECT_EQ(image.sourceURL, "/a.tif");
  EXPECT_EQ(image.frame, (Rect{36, 72, 288, 216}));
  EXPECT_EQ(image.rotationQuarterTurns, 0);
  EXPECT_EQ(image.margins, MarginInsets());
  EXPECT_EQ(image.markStyle, TrimMarkStyle::none);
  // mirrorOverride is an optional bool, so this tests whether it is set; a stored false would
  // count as present and fail.
  EXPECT_FALSE(image.mirrorOverride || image.profile || image.chartCaption);
  EXPECT_FALSE(image.edits.levels || image.edits.toneCurve);
}

// Every key of a layout that decodes to a default when it is missing or null.
struct LayoutDefaultCase {
  const char* key;
  // Must be valid for the key and differ from its default, or the check on the given value fails.
  nlohmann::json written;
  bool (*holdsDefault)(const SheetLayout&);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutDefaultCase. Failures then show the key instead of raw bytes.
void PrintTo(const LayoutDefaultCase& c, std::ostream* os) { *os << c.key; }

class LayoutDecodeDefaults : public ::testing::TestWithParam<LayoutDefaultCase> {};

// Runs four decodes per key. Missing and null both give the default, a written value replaces it,
// and an array holding a number, which fits none of these keys, fails the whole layout instead of
// falling back to the default.
TEST_P(LayoutDecodeDefaults, MissingOrNullGivesTheDefaultAndAValueIsRead) {
  const auto& c = GetParam();
  nlohmann::json missing = minimalLayoutJSON();
  EXPECT_TRUE(c.holdsDefault(SheetLayout::fromJSON(missing))) << c.key;
  nlohmann::json null = missing;
  null[c.key] = nullptr;
  EXPECT_TRUE(c.holdsDefault(SheetLayout::fromJSON(null))) << c.key;
  nlohmann::json given = missing;
  given[c.key] = c.written;
  EXPECT_FALSE(c.holdsDefault(SheetLayout::fromJSON(given))) << c.key;
  nlohmann::json wrongType = missing;
  wrongType[c.key] = nlohmann::json::array({1});
  expectDecodeFails<SheetLayout>(wrongType);
}

// Two members, blackPointCompensation and use16BitOutput, default to true, so their written value
// is false. The keys become the test names, so they must be unique and use only characters
// GoogleTest allows in names.
INSTANTIATE_TEST_SUITE_P(
    SheetLayout, LayoutDecodeDefaults,
    ::testing::Values(
        LayoutDefaultCase{"outputMode", "qtrPositive",
                          [](const SheetLayout& l) { return l.outputMode == SheetOutputMode::negativeFilm; }},
        LayoutDefaultCase{"defaultMargins", nlohmann::json::parse(R"({"top":1,"left":0,"bottom":0,"right":0})"),
                          [](const SheetLayout& l) { return l.defaultMargins == MarginInsets(); }},
        LayoutDefaultCase{"defaultMarkStyle", "line",
                          [](const SheetLayout& l) { return l.defaultMarkStyle == TrimMarkStyle::none; }},
        LayoutDefaultCase{"pixelColorMode", "printerManagedRGB",
                          [](const SheetLayout& l) { return l.pixelColorMode == PixelColorMode::grayGamma22; }},
        LayoutDefaultCase{"colorProfilePath", "/p.icc",
                          [](const SheetLayout& l) { return !l.colorProfilePath.has_value(); }},
        LayoutDefaultCase{"colorIntent", "perceptual",
                          [](const SheetLayout& l) {
                            return l.colorIntent == SorvaneRenderingIntent::relativeColorimetric;
                          }},
        LayoutDefaultCase{"blackPointCompensation", false,
                          [](const SheetLayout& l) { return l.blackPointCompensation; }},
        LayoutDefaultCase{"use16BitOutput", false, [](const SheetLayout& l) { return l.use16BitOutput; }},
        LayoutDefaultCase{"advancedBlackAndWhite", true,
                          [](const SheetLayout& l) { return !l.advancedBlackAndWhite; }},
        LayoutDefaultCase{"ripCalibration", true, [](const SheetLayout& l) { return !l.ripCalibration; }},
        LayoutDefaultCase{"mirrorPositive", true, [](const SheetLayout& l) { return !l.mirrorPositive; }}),
    [](const auto& info) { return std::string(info.param.key); });

// Counterpart of LayoutDecodeDefaults: for required layout keys null is refused just like a
// missing key. A missing member deeper down, such as contrast inside edits, fails the enclosing
// image too.
TEST(SheetDocumentTypes, RequiredMembersFailTheWholeValue) {
  for (const char* key : {"paperSize", "imageableBounds", "orientation", "renderMode", "borderInches",
                          "showRegistrationMarks", "showProfileLabels", "mirrorDefault"}) {
    nlohmann::json layout = minimalLayoutJSON();
    layout.erase(key);
    expectDecodeFails<SheetLayout>(layout);
    layout[key] = nullptr;
    expectDecodeFails<SheetLayout>(layout);
  }
  for (const char* key : {"id", "sourceURL", "frame", "edits"}) {
    nlohmann::json image = minimalImageJSON();
    image.erase(key);
    expectDecodeFails<PlacedImage>(image);
  }
  nlohmann::json noContrast = minimalImageJSON();
  noContrast["edits"].erase("contrast");
  expectDecodeFails<PlacedImage>(noContrast);

  const nlohmann::json document{{"layout", minimalLayoutJSON()}, {"images", nlohmann::json::array()},
                                {"defaultProcessKind", "negative"}};
  EXPECT_FALSE(SheetDocument::fromJSON(document).defaultProfile);
  for (const char* key : {"layout", "images", "defaultProcessKind"}) {
    nlohmann::json broken = document;
    broken.erase(key);
    expectDecodeFails<SheetDocument>(broken);
  }
  // These small types have no defaults for the members left out here. An image may lack margins
  // altogether and get zeros, but a margins object without its right side is an error.
  expectDecodeFails<Levels>(nlohmann::json::parse(R"({"inputBlack":0,"inputWhite":1,"gamma":1,"outputBlack":0})"));
  expectDecodeFails<ChartCaption>(nlohmann::json::parse(R"({"title":"","quadFileName":"","page":1})"));
  expectDecodeFails<SoftProofRamps>(nlohmann::json::parse(R"({"measured":[]})"));
  expectDecodeFails<MarginInsets>(nlohmann::json::parse(R"({"top":0,"left":0,"bottom":0})"));
  expectDecodeFails<TileProfile>(nlohmann::json::parse(R"({"curve":[],"name":"x"})"));
}

TEST(SheetDocumentTypes, BadPlacedImageTextIsAnErrorWithNoPartialValue) {
  const std::string good = minimalImageJSON().dump();
  // The searched text must occur in the compact dump: find returns npos otherwise, and replace
  // then throws std::out_of_range.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  nlohmann::json crosshair = minimalImageJSON();
  crosshair["markStyle"] = "Crosshair";
  // The cases run through a frame of the wrong shape or element type, ids that are short,
  // unhyphenated or not hexadecimal, and locations that are not local file URLs or have a raw
  // space, a cut-off escape or an escaped null byte. The rest are NaN, which JSON lacks, a string
  // or boolean in place of a number, and text without its closing brace.
  const std::vector<std::string> bad = {
      crosshair.dump(),
      replaced(R"([[36,72],[288,216]])", R"({"x":36,"y":72,"width":288,"height":216})"),
      replaced(R"([[36,72],[288,216]])", R"([[36,72],[288]])"),
      replaced(R"([[36,72],[288,216]])", R"([[36,72],[288,"216"]])"),
      replaced(anID, "0F8FAD5B-D9CB-469F-A165-70867728950"),
      replaced(anID, "0F8FAD5BD9CB469FA16570867728950E"),
      replaced(anID, "0F8FAD5B-D9CB-469F-A165-70867728950G"),
      replaced("file:///a.tif", "http://example.com/a.tif"),
      replaced("file:///a.tif", "/a.tif"),
      replaced("file:///a.tif", "file://server/a.tif"),
      replaced("file:///a.tif", "file:///a b.tif"),
      replaced("file:///a.tif", "file:///a%2.tif"),
      replaced("file:///a.tif", "file:///a%00.tif"),
      replaced(R"("brightness":0)", R"("brightness":NaN)"),
      replaced(R"("brightness":0)", R"("brightness":"0")"),
      replaced(R"("contrast":1)", R"("contrast":true)"),
      good.substr(0, good.size() - 1),
  };
  for (const std::string& text : bad)
    EXPECT_THROW(sheetjson::decode<PlacedImage>(text), platform::DecodingError) << text;
  // Either case reads; numbers are taken as written.
  const PlacedImage lower = sheetjson::decode<PlacedImage>(replaced(anID, "0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(lower.id().uuidString(), anID);
  nlohmann::json odd = minimalImageJSON();
  // Decoding neither reduces 7 turns to 3 nor raises a negative margin to 0; clearanceInsets deals
  // with both when it computes. Unknown keys are ignored.
  odd["rotationQuarterTurns"] = 7;
  odd["margins"] = nlohmann::json::parse(R"({"top":0,"left":-4,"bottom":0,"right":0})");
  odd["unknownKey"] = 1;
  const PlacedImage taken = PlacedImage::fromJSON(odd);
  EXPECT_EQ(taken.rotationQuarterTurns, 7);
  EXPECT_EQ(taken.margins.left, -4);
  // The scheme is matched without regard to case and localhost counts as this machine, unlike the
  // host "server" above.
  EXPECT_EQ(sheetjson::decode<PlacedImage>(replaced("file:///a.tif", "FILE://localhost/a%20b.tif")).sourceURL,
            "/a b.tif");
}

TEST(SheetDocumentTypes, EncodingRefusesNonFiniteNumbersAndRelativeLocations) {
  PlacedImage image = fullImage();
  image.frame.width = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(sheetjson::encode(image), shared::EncodingError);
  // Each step starts from a fresh image; otherwise the NaN left in the frame would raise the error
  // and hide what the next step tests. Left to itself, the JSON library would write non-finite
  // numbers as null.
  image = fullImage();
  image.profile->curve.push_back(std::numeric_limits<double>::infinity());
  EXPECT_THROW(sheetjson::encode(image), shared::EncodingError);
  image = fullImage();
  image.sourceURL = "relative/a.tif";
  EXPECT_THROW(sheetjson::encode(image), shared::EncodingError);
}

TEST(SheetDocumentTypes, EqualityComparesEveryFieldAndTheIdentifier) {
  const PlacedImage a = fullImage();
  PlacedImage b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(a, a.withNewID());
  // Members are compared as numbers, so one NaN makes an image unequal even to itself. Code that
  // looks for changes by comparing would then see one every time.
  b.edits.levels->gamma = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(b, b);
  b = a;
  b.frame.x = -0.0 + 36;
  EXPECT_EQ(a, b);
  SheetLayout withPath;
  // A path that is set differs from no path, whatever its text.
  withPath.colorProfilePath = "";
  EXPECT_NE(SheetLayout(), withPath);
}

// An unknown name gives an empty optional instead of a fallback value. Case is not folded, which
// is why "Crosshair" is also refused when an image is decoded.
TEST(SheetDocumentTypes, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(rawValue(SheetOutputMode::qtrPositive), "qtrPositive");
  EXPECT_EQ(rawValue(PixelColorMode::unmanagedDeviceRGB), "unmanagedDeviceRGB");
  EXPECT_EQ(fromRawValue<SorvaneRenderingIntent>("saturation"), SorvaneRenderingIntent::saturation);
  EXPECT_FALSE(fromRawValue<TrimMarkStyle>("Crosshair"));
  EXPECT_FALSE(fromRawValue<ProcessKind>(""));
  EXPECT_EQ(fromRawValue<CorrectionDomain>("positive"), CorrectionDomain::positive);
}
