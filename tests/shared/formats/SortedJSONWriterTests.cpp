/*
 * Pins down the exact text SortedJSONWriter produces and the input it refuses. Single numbers go
 * through formatNumber, and a whole document goes through write and then through jq, which has to
 * hand back the same bytes. Values that JSON cannot carry must end in an EncodingError, and the
 * number case also checks the path to the bad element.
 */
#include "shared/formats/SortedJSONWriter.hpp"

#include "shared/formats/EncodingError.hpp"
#include "tests/shared/formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

using shared::SortedJSONWriter;

TEST(SortedJSONWriter, NumbersTakeTheirShortestExactForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain digits give way to an exponent of at least two digits at both ends: 0.0001 stays plain
  // while 1e-5 becomes 1e-05, and 9007199254740992 is written out while 1e16 becomes 1e+16.
  for (const Case& c : {Case{1, "1"}, Case{-2, "-2"}, Case{0.1, "0.1"}, Case{-0.0, "-0"}, Case{1e-5, "1e-05"},
                        Case{0.0001, "0.0001"}, Case{1e15, "1000000000000000"}, Case{1e16, "1e+16"},
                        Case{65535.5, "65535.5"}, Case{9007199254740992.0, "9007199254740992"},
                        Case{1.0 / 3.0, "0.3333333333333333"}, Case{5e-324, "5e-324"},
                        Case{1.7976931348623157e308, "1.7976931348623157e+308"}, Case{-1.5e-7, "-1.5e-07"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SortedJSONWriter::formatNumber(c.value), c.text);
  }
}

TEST(SortedJSONWriter, OutputIsWhatJQPrintsForIt) {
  nlohmann::json document = nlohmann::json::parse(R"({
    "zeta": [1.5, -0.25, 100, 1e-9, 6.02214076e23, 123456.789, []],
    "Alpha": {"b": {}, "a": [true, false, null], "B": "Upper before lower"},
    "text": "quote \" backslash \\ tab \t newline \n cr \r bell \u0007 del \u007f é “ü” 🙂 / U+2028 \u2028",
    "": "empty key",
    "émoji": 0})");
  const std::string text = SortedJSONWriter::write(document);
  const auto viaJQ = formatstest::throughJQ(text);
  ASSERT_TRUE(viaJQ.has_value());
  EXPECT_EQ(*viaJQ, text);
  EXPECT_EQ(nlohmann::json::parse(text), document);
}

TEST(SortedJSONWriter, RefusesWhatJSONCannotHold) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // The bad value sits second in the array, so the zero-based path is curve[1].
    nlohmann::json document{{"curve", {0.0, bad}}};
    try {
      SortedJSONWriter::write(document);
      FAIL() << "written";
    } catch (const shared::EncodingError& error) {
      EXPECT_EQ(error.path(), "curve[1]");
    }
  }
  // Overlong "/", a lone continuation byte, a surrogate, a cut-off sequence.
  for (const char* bytes : {"\xc0\xaf", "a\x80", "\xed\xa0\x80", "\xe2\x82"}) {
    // The json value stores these bytes unchecked; the UTF-8 check happens when it is written.
    EXPECT_THROW(SortedJSONWriter::write(nlohmann::json{{"name", bytes}}), shared::EncodingError);
  }
}
