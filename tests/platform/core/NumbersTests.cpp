/*
 * Checks that text turns into numbers and back by fixed rules, whatever locale the process has
 * set. The parsers return an optional that is empty when the text as a whole is not a number. The
 * formatters are compared with exact strings, so a changed digit, sign or decimal point fails a
 * test.
 */
#include "platform/core/Numbers.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

TEST(Numbers, ParseDoubleLikeSwift) {
  struct Case { const char* text; std::optional<double> value; };
  // A value too large for a double, such as 1e400, parses as infinity, while a space, a decimal
  // comma or a doubled sign rejects the text.
  const Case cases[] = {
      {"1", 1.0},       {"-2.5", -2.5},  {"+3", 3.0},     {"1e3", 1000.0}, {".5", 0.5},
      {"5.", 5.0},      {"0x10", 16.0},  {"1e400", INFINITY},
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1,5", std::nullopt},
      {"--1", std::nullopt}, {"+-1", std::nullopt}, {"e5", std::nullopt}, {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::parseDouble(c.text), c.value);
  }
  // NaN is unequal to itself, so it cannot stand in the table.
  EXPECT_TRUE(std::isnan(*platform::parseDouble("nan")));
  EXPECT_EQ(*platform::parseDouble("-Infinity"), -INFINITY);
}

TEST(Numbers, FormattingIgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be absent; the point is it must not matter
  EXPECT_EQ(platform::formatC("%.2f", 1.5), "1.50");
  EXPECT_EQ(platform::formatC("%+.2f", 0.0), "+0.00");
  EXPECT_EQ(platform::parseDouble("1.5"), 1.5);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Numbers, ShortestDescriptionInSwiftForm) {
  struct Case { double value; const char* text; };
  for (const Case& c : {Case{1.0, "1.0"}, Case{190.5, "190.5"}, Case{1e-05, "1e-05"}, Case{0.1, "0.1"},
                        Case{-2.0, "-2.0"}, Case{1e20, "1e+20"}, Case{0.0, "0.0"}, Case{INFINITY, "inf"}}) {
    EXPECT_EQ(platform::shortestDescription(c.value), c.text);
  }
  EXPECT_EQ(platform::shortestDescription(NAN), "nan");
}

TEST(Numbers, ParseInteger) {
  EXPECT_EQ(platform::parseInteger("42"), 42);
  EXPECT_EQ(platform::parseInteger("-9223372036854775808"), INT64_MIN);
  // One above INT64_MAX: overflow gives no value rather than a clamped one.
  EXPECT_EQ(platform::parseInteger("9223372036854775808"), std::nullopt);
  EXPECT_EQ(platform::parseInteger("4.0"), std::nullopt);
  EXPECT_EQ(platform::parseInteger(""), std::nullopt);
}
