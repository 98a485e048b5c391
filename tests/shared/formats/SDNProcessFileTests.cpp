/*
 * Checks decoding and encoding of a process file: which members are required, how strictly types
 * are held, and that written text reads back equal. Many tests start from minimalDocument, change
 * a member and pass the result through decodeJSON, which serialises it first so that the parser of
 * raw bytes is exercised too. The full fixture covers the optional members, and jq serves as an
 * independent judge of the written layout.
 */
#include "shared/formats/SDNProcessFile.hpp"

#include "platform/core/Error.hpp"
#include "shared/formats/EncodingError.hpp"
#include "tests/shared/formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using shared::CIELab;
using shared::SDNProcessFile;
using formatstest::bytesOf;
using formatstest::textOf;

namespace {

// The eight required members and nothing else.
nlohmann::json minimalDocument() {
  return nlohmann::json::parse(R"({
    "version": 2, "correctionCurveType": "positive",
    "originalMeasurements": [{"L": 90, "a": 0, "b": 0}],
    "avgWindowSize": 3, "desampleFactor": 1, "useManualCurve": false,
    "usePerceptualRendering": true, "useSCTV": false})");
}

SDNProcessFile decodeJSON(const nlohmann::json& document) { return SDNProcessFile::decode(bytesOf(document.dump())); }

}  // namespace

TEST(SDNProcessFile, DecodesEveryMemberOfAFullFile) {
  const auto file = SDNProcessFile::decode(formatstest::fixture("process-full.sdn"));
  EXPECT_EQ(file.version, 2);
  EXPECT_EQ(file.createdISO8601, "2026-03-01T10:20:30Z");
  EXPECT_EQ(file.processName, "Palladium “warm”");
  EXPECT_EQ(file.printer, "P900");
  EXPECT_EQ(file.paper, "Arches Platine");
  EXPECT_EQ(file.notes, "Second pass\nwith Arches Platine");
  EXPECT_EQ(file.sourceFileName, "pass2.txt");
  EXPECT_EQ(file.correctionCurveType, "negative");
  EXPECT_EQ(file.originalMeasurements, (std::vector<CIELab>{{95.12, 0.5, -1.25}, {20, 0.1, 2}}));
  EXPECT_EQ(file.rawMeasurements, (std::vector<CIELab>{{95, 0, 0}}));
  EXPECT_EQ(file.avgWindowSize, 3);
  EXPECT_EQ(file.desampleFactor, 1.5);
  EXPECT_TRUE(file.useManualCurve);
  EXPECT_FALSE(file.usePerceptualRendering);
  EXPECT_TRUE(file.useSCTV);
  // The member is optional, so comparing it with false demands that it is present and false; an
  // absent one would fail.
  EXPECT_EQ(file.useGamma22Relative, false);
  EXPECT_EQ(file.manualCurve, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(file.correctionCurveArray, (std::vector<double>{0, 12.25, 33.333333333333336, 100}));
  EXPECT_EQ(file.smoothedMeasurements->size(), 2u);
  EXPECT_EQ(file.targetCIELab, (std::vector<CIELab>{{96, 0, 0}, {18, 0, 0}}));
  EXPECT_EQ(file.iteration, 2);
  EXPECT_EQ(file.iterationOrFirst(), 2);
  EXPECT_EQ(file.baseCorrectionCurve, (std::vector<double>{0, 48.5, 100}));
  EXPECT_EQ(file.baseProcessName, "Pt/Pd base");
}

TEST(SDNProcessFile, WrittenFileReadsBackEqualAndIsStableUnderJQ) {
  auto file = SDNProcessFile::decode(formatstest::fixture("process-full.sdn"));
  // Values whose decimal form must carry all 17 digits, tiny and huge ones.
  file.correctionCurveArray = std::vector<double>{0.1, 1.0 / 3.0, 2.0 / 3.0 * 100, 1e-300, 1.7976931348623157e308,
                                                  -0.0, 65535.99999999999, 1e-5, 1e17, 123456789.125};
  // Differs from 0.3 only in its 17th significant digit, so a writer that rounds to fewer digits
  // would break the equality below.
  file.desampleFactor = 0.30000000000000004;
  const auto bytes = file.encode();
  EXPECT_EQ(SDNProcessFile::decode(bytes), file);

  const std::string text = textOf(bytes);
  const auto sorted = formatstest::throughJQ(text);
  // Stops the test here, because the next check dereferences the optional.
  ASSERT_TRUE(sorted.has_value()) << "jq failed on:\n" << text;
  // Compares byte for byte, so the encoder has to match jq in key order, indentation, number
  // spelling and final newline.
  EXPECT_EQ(*sorted, text);
  // The unknown member of the fixture is not written back.
  EXPECT_EQ(text.find("comment"), std::string::npos);
}

TEST(SDNProcessFile, AbsentOptionalsAreLeftOutAndPresentOnesWritten) {
  const auto minimal = decodeJSON(minimalDocument());
  const auto written = nlohmann::json::parse(textOf(minimal.encode()));
  // Both sides are parsed JSON, so the order of members plays no part; an absent optional written
  // as null would show as a difference.
  EXPECT_EQ(written, minimalDocument()) << "only the eight required members are written";

  // False, an empty list and 0 are values, not absence. An encoder that tested for emptiness or
  // truth would drop them.
  auto document = minimalDocument();
  document["useGamma22Relative"] = false;
  document["correctionCurveArray"] = nlohmann::json::array();
  document["iteration"] = 0;
  const auto file = decodeJSON(document);
  EXPECT_EQ(file.useGamma22Relative, false);
  EXPECT_EQ(file.correctionCurveArray, std::vector<double>{});
  // A stored 0 is returned as it is; the fallback of 1 applies only when iteration is absent.
  EXPECT_EQ(file.iterationOrFirst(), 0);
  const auto rewritten = nlohmann::json::parse(textOf(file.encode()));
  EXPECT_EQ(rewritten["useGamma22Relative"], false);
  EXPECT_EQ(rewritten["correctionCurveArray"], nlohmann::json::array());
  EXPECT_EQ(rewritten["iteration"], 0);
}

TEST(SDNProcessFile, NullAndMissingOptionalsAreAbsent) {
  auto document = minimalDocument();
  EXPECT_FALSE(decodeJSON(document).iteration.has_value());
  EXPECT_EQ(decodeJSON(document).iterationOrFirst(), 1);
  for (const char* key : {"iteration", "processName", "rawMeasurements", "useGamma22Relative", "manualCurve",
                          "correctionCurveArray", "targetCIELab", "baseProcessName"}) {
    SCOPED_TRACE(key);
    // A fresh document for each key, so a failure points to that one member.
    auto withNull = minimalDocument();
    withNull[key] = nullptr;
    EXPECT_EQ(decodeJSON(withNull), decodeJSON(minimalDocument()));
  }
}

TEST(SDNProcessFile, AcceptsAnyVersionAndWholeNumbersWrittenWithAFraction) {
  auto document = minimalDocument();
  // The version is carried along, not checked against a known range.
  document["version"] = 7;
  EXPECT_EQ(decodeJSON(document).version, 7);
  document["version"] = 2.0;
  EXPECT_EQ(decodeJSON(document).version, 2);
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit integer, and
  // the minus sign is applied only after the literal is read.
  document["avgWindowSize"] = -9223372036854775807LL - 1;
  EXPECT_EQ(decodeJSON(document).avgWindowSize, std::numeric_limits<std::int64_t>::min());
  document["desampleFactor"] = 2;  // an integer is a number
  EXPECT_EQ(decodeJSON(document).desampleFactor, 2.0);
}

TEST(SDNProcessFile, StrictDecodingFailures) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> change;
  };
  // Each change spoils one thing in a document that otherwise decodes, so the throw can be put
  // down to it. 9223372036854775808 is one above the largest signed 64-bit value. In the Lab cases
  // the inner braces of name and value pairs form an object, and the outer ones make a list
  // holding it.
  const std::vector<Case> cases{
      {"useSCTV missing", [](auto& d) { d.erase("useSCTV"); }},
      {"required member null", [](auto& d) { d["correctionCurveType"] = nullptr; }},
      {"version as text", [](auto& d) { d["version"] = "2"; }},
      {"version with a fraction", [](auto& d) { d["version"] = 2.5; }},
      {"version past 64 bits", [](auto& d) { d["version"] = 9223372036854775808ULL; }},
      {"boolean as number", [](auto& d) { d["useSCTV"] = 1; }},
      {"number as boolean", [](auto& d) { d["desampleFactor"] = true; }},
      {"text as number", [](auto& d) { d["correctionCurveType"] = 1; }},
      {"optional of the wrong type", [](auto& d) { d["notes"] = nlohmann::json::array(); }},
      {"text element in a curve", [](auto& d) { d["manualCurve"] = {0, "1"}; }},
      {"null element in a curve", [](auto& d) { d["correctionCurveArray"] = {0, nullptr}; }},
      {"Lab list not a list", [](auto& d) { d["originalMeasurements"] = nlohmann::json::object(); }},
      {"original Lab without b", [](auto& d) { d["originalMeasurements"][0].erase("b"); }},
      {"raw Lab without b", [](auto& d) { d["rawMeasurements"] = {{{"L", 1}, {"a", 0}}}; }},
      {"smoothed Lab without b", [](auto& d) { d["smoothedMeasurements"] = {{{"L", 1}, {"a", 0}}}; }},
      {"target Lab without b", [](auto& d) { d["targetCIELab"] = {{{"L", 1}, {"a", 0}}}; }},
      {"Lab value as text", [](auto& d) { d["targetCIELab"] = {{{"L", "1"}, {"a", 0}, {"b", 0}}}; }},
      {"member name in another case", [](auto& d) { d["UseSCTV"] = d["useSCTV"]; d.erase("useSCTV"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto document = minimalDocument();
    c.change(document);
    EXPECT_THROW(decodeJSON(document), platform::DecodingError);
  }
  // Empty input, roots that are not objects, cut-off text, a number beyond the range of a double,
  // text after the end and invalid bytes. All have to arrive as DecodingError, so the JSON
  // parser's own exceptions must not escape.
  for (const char* text : {"", "[]", "42", "{", "{\"version\": 1e400}", "{} trailing", "\xff\xfe{}"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SDNProcessFile::decode(bytesOf(text)), platform::DecodingError);
  }
}

TEST(SDNProcessFile, DecodingErrorNamesTheMember) {
  auto document = minimalDocument();
  // The first Lab value is complete and the second lacks b, so the path must point to index 1
  // rather than to the list as a whole.
  document["targetCIELab"] = {{{"L", 1}, {"a", 0}, {"b", 0}}, {{"L", 1}, {"a", 0}}};
  try {
    decodeJSON(document);
    FAIL() << "decoded";
  } catch (const platform::DecodingError& error) {
    EXPECT_NE(std::string(error.what()).find("targetCIELab[1]"), std::string::npos) << error.what();
  }
  document = minimalDocument();
  document.erase("useSCTV");
  try {
    decodeJSON(document);
    FAIL() << "decoded";
  } catch (const platform::DecodingError& error) {
    EXPECT_EQ(error.kind(), platform::DecodingError::Kind::keyNotFound);
    // At the root there is no path to put in front, so the key is the bare member name.
    EXPECT_EQ(error.key(), "useSCTV");
  }
}

// JSON has no spelling for NaN or infinity, and the JSON library would quietly write null in their
// place. The encoder therefore has to refuse them itself.
TEST(SDNProcessFile, NonFiniteNumbersCannotBeEncoded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Puts the bad number in a plain member, inside a list, in a required Lab value and in an
  // optional Lab list, since each place needs its own check on the way out.
  std::vector<std::function<void(SDNProcessFile&)>> changes{
      [&](auto& f) { f.desampleFactor = nan; },
      [&](auto& f) { f.correctionCurveArray = std::vector<double>{0, inf}; },
      [&](auto& f) { f.originalMeasurements[0].b = -inf; },
      [&](auto& f) { f.targetCIELab = std::vector<CIELab>{{nan, 0, 0}}; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    // Decoded anew each time, so the bad value of one round cannot cause the throw in the next.
    auto file = decodeJSON(minimalDocument());
    changes[i](file);
    // The refusal already comes while the JSON value is built, before any text exists, and encode
    // must let the same error through.
    EXPECT_THROW(file.toJSON(), shared::EncodingError);
    EXPECT_THROW(file.encode(), shared::EncodingError);
  }
}
