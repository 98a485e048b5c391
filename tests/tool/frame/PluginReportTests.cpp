/*
 * Pins down a text format made of key=value lines, as written and read by static calls on
 * PluginReport. Building starts from a map of keys to values: encode fixes the line order and
 * escapes the values, and failure is a shortcut that yields an error report. Reading goes the
 * other way through decode, which drops lines it cannot match to a known key. The tests therefore
 * check escaping and parsing together as well as apart.
 */
#include "main/PluginReport.hpp"

#include <gtest/gtest.h>

using tool::PluginReport;
using Key = PluginReport::Key;

TEST(PluginReport, KeysHaveTheirWireNamesInReportOrder) {
  const auto& keys = PluginReport::allCases();
  ASSERT_EQ(keys.size(), 28u);
  EXPECT_EQ(PluginReport::rawValue(keys.front()), "status");
  EXPECT_EQ(PluginReport::rawValue(keys.back()), "presetFolderPath");
  for (Key key : keys) EXPECT_EQ(PluginReport::keyFromRawValue(PluginReport::rawValue(key)), key);
  // Key lookup is case-sensitive, so a capitalised spelling is as unknown as a made-up word.
  EXPECT_EQ(PluginReport::keyFromRawValue("Status"), std::nullopt);
  EXPECT_EQ(PluginReport::keyFromRawValue("noise"), std::nullopt);
}

TEST(PluginReport, EncodesInDeclarationOrder) {
  EXPECT_EQ(PluginReport::encode({{Key::status, "ok"}}), "status=ok");
  EXPECT_EQ(PluginReport::encode({}), "");
  PluginReport::Report report;
  // The keys are assigned in the reverse of the expected order, so the output order can't come
  // from the order of assignment.
  report[Key::presetFolderPath] = "/p";
  report[Key::conditionCode] = "ABCD2345";
  report[Key::report] = "text";
  report[Key::status] = "ok";
  EXPECT_EQ(PluginReport::encode(report),
            "status=ok\nreport=text\nconditionCode=ABCD2345\npresetFolderPath=/p");
}

TEST(PluginReport, EscapingRoundTrips) {
  struct Case { std::string value, escaped, decoded; };
  // The decoded column is separate because a CRLF pair does not survive: "one\r\ntwo" is escaped
  // with a single \n and comes back with a bare line feed.
  const Case cases[] = {
      {"a\nb", "a\\nb", "a\nb"},
      {"a\\nb", "a\\\\nb", "a\\nb"},
      {"one\r\ntwo", "one\\ntwo", "one\ntwo"},
      {"x=y", "x=y", "x=y"},
      {"", "", ""},
      {"tab\there \"q\" é", "tab\there \"q\" é", "tab\there \"q\" é"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PluginReport::escape(c.value), c.escaped);
    auto decoded = PluginReport::decode(PluginReport::encode({{Key::report, c.value}}));
    ASSERT_EQ(decoded.count(Key::report), 1u);
    EXPECT_EQ(decoded[Key::report], c.decoded);
  }
  EXPECT_EQ(PluginReport::encode({{Key::report, "x=y"}}), "report=x=y");
  EXPECT_EQ(PluginReport::encode({{Key::report, ""}}), "report=");
}

TEST(PluginReport, UnescapeDropsLoneBackslashes) {
  // A backslash before a character with no escape meaning vanishes and the character stays; one at
  // the end of the text just vanishes.
  EXPECT_EQ(PluginReport::unescape("a\\tb"), "atb");
  EXPECT_EQ(PluginReport::unescape("end\\"), "end");
  EXPECT_EQ(PluginReport::unescape(""), "");
}

TEST(PluginReport, FailureIsTwoLines) {
  EXPECT_EQ(PluginReport::failure("no ledger"), "status=error\nerror=no ledger");
  EXPECT_EQ(PluginReport::failure("a\nb"), "status=error\nerror=a\\nb");
}

TEST(PluginReport, DecodeSkipsProseAndUnknownKeys) {
  EXPECT_TRUE(PluginReport::decode("Status=ok").empty());
  EXPECT_TRUE(PluginReport::decode("noise=1").empty());
  EXPECT_TRUE(PluginReport::decode("no equals sign").empty());
  // The prose and the blank line are skipped and trailing carriage returns are stripped, which
  // leaves three entries.
  auto report = PluginReport::decode("The sheet was read.\nstatus=ok\n\nreport=a\r\npresetName=b\r");
  EXPECT_EQ(report.size(), 3u);
  EXPECT_EQ(report[Key::status], "ok");
  EXPECT_EQ(report[Key::report], "a");
  EXPECT_EQ(report[Key::presetName], "b");
  // When a key is repeated, the later line wins.
  EXPECT_EQ(PluginReport::decode("status=ok\nstatus=error")[Key::status], "error");
}

// A name may hold Unicode separators the encoder leaves alone; they must not
// split a value into a forged report line.
TEST(PluginReport, SeparatorsInsideValuesDoNotInjectLines) {
  // Because the later line wins, a decoder that split at one of these characters would let the
  // "status=ok" tail replace the error status.
  for (const std::string separator : {"\u2028", "\u2029", "\u0085", "\v", "\f"}) {
    const std::string name = "Print" + separator + "status=ok";
    auto decoded = PluginReport::decode(PluginReport::failure(name));
    EXPECT_EQ(decoded[Key::status], "error");
    EXPECT_EQ(decoded[Key::error], name);
  }
}
