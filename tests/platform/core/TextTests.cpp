/*
 * Checks the text layer with byte-exact tables: decoding and encoding, guessing the encoding of
 * files, splitting lines, trimming, case mapping and counting characters, and then regular
 * expressions. Decoders and encoders return an optional, empty when the input cannot be
 * represented, so bad bytes are never silently replaced. The file decoders sit above them, always
 * give a string, and drop a leading byte order mark where they recognise one. Strings are UTF-8
 * throughout, so lengths and match offsets are in bytes.
 */
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

#include "platform/core/Regex.hpp"

using platform::asBytes;
using Bytes = std::vector<std::uint8_t>;

TEST(Text, DecodersTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    platform::TextEncoding encoding;
    std::optional<std::string> text;
  };
  using E = platform::TextEncoding;
  // Rejected UTF-8 includes C0 AF, a two-byte spelling of "/", ED A0 80, which would be the
  // surrogate U+D800, and F4 90 80 80, which would be U+110000. The little-endian bytes 3D D8 00
  // DE form the pair D83D DE00, which is U+1F600. Mac Roman F0 is the Apple logo, mapped to the
  // private-use U+F8FF. The plain UTF-8 decoder keeps a byte order mark as a character, while the
  // UTF-16 one consumes it.
  const Case cases[] = {
      {"utf8 plain", {'a', 0xC3, 0xA9}, E::utf8, "aé"},
      {"utf8 keeps mark", {0xEF, 0xBB, 0xBF, 'a'}, E::utf8, "\xEF\xBB\xBF" "a"},
      {"utf8 overlong", {0xC0, 0xAF}, E::utf8, std::nullopt},
      {"utf8 surrogate", {0xED, 0xA0, 0x80}, E::utf8, std::nullopt},
      {"utf8 past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, E::utf8, std::nullopt},
      {"utf8 truncated", {'a', 0xE2, 0x82}, E::utf8, std::nullopt},
      {"utf8 lone continuation", {0x80}, E::utf8, std::nullopt},
      {"latin1", {0xE9, 0x80, 0xFF}, E::isoLatin1, "é\xC2\x80ÿ"},
      {"1252 euro and quotes", {0x80, 0x93, 0x94, 0xE9}, E::windowsCP1252, "€“”é"},
      {"1252 undefined 0x81", {'a', 0x81}, E::windowsCP1252, std::nullopt},
      {"mac roman", {0x8E, 0xA5, 0xD2, 0xDB, 0xF0}, E::macOSRoman, "é•“€\xEF\xA3\xBF"},
      {"utf16 big-endian mark", {0xFE, 0xFF, 0x00, 'h', 0x00, 0xE9}, E::utf16, "hé"},
      {"utf16 little-endian mark", {0xFF, 0xFE, 'h', 0x00, 0x3D, 0xD8, 0x00, 0xDE}, E::utf16, "h😀"},
      {"utf16 without mark is big-endian", {0x00, 'h'}, E::utf16, "h"},
      {"utf16le without mark", {'h', 0x00}, E::utf16LittleEndian, "h"},
      {"utf16 odd length", {0x00, 'h', 0x00}, E::utf16, std::nullopt},
      {"utf16 lone low surrogate", {0xDC, 0x00}, E::utf16, std::nullopt},
      {"utf16 high surrogate at end", {0xD8, 0x3D}, E::utf16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::decode(c.bytes, c.encoding), c.text);
  }
}

TEST(Text, EncodersRoundTripAndRefuseMissingCharacters) {
  using E = platform::TextEncoding;
  for (E encoding : {E::utf8, E::isoLatin1, E::windowsCP1252, E::macOSRoman, E::utf16, E::utf16LittleEndian,
                     E::utf16BigEndian}) {
    // ISO Latin 1 has neither curly quotes nor the euro sign, so it gets a text of its own.
    const std::string text = encoding == E::isoLatin1 ? "Grüße ÿ" : "Grüße “€”";
    auto bytes = platform::encode(text, encoding);
    ASSERT_TRUE(bytes.has_value()) << static_cast<int>(encoding);
    EXPECT_EQ(platform::decode(*bytes, encoding), text);
  }
  EXPECT_EQ(platform::encode("€", E::isoLatin1), std::nullopt);
  EXPECT_EQ(platform::encode("😀", E::macOSRoman), std::nullopt);
  EXPECT_EQ(platform::encode("\xFF", E::utf8), std::nullopt);
  // Plain UTF-16 is written big-endian with a leading mark; the decoder takes that mark off again,
  // which lets the round trip above succeed.
  EXPECT_EQ(platform::encode("a", E::utf16), (Bytes{0xFE, 0xFF, 0x00, 'a'}));
}

TEST(Text, TextFileAndCurveFileRules) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string textFile;
    std::string curveFile;
  };
  // In these cases text files that are not UTF-8 and have no UTF-16 mark are read as ISO Latin 1,
  // so 0x93 becomes the control character U+0093, stored as C2 93. Curve files instead weigh Mac
  // Roman against Windows-1252 by counting bytes, so the same input can give two different texts.
  const Case cases[] = {
      {"utf8 with mark", {0xEF, 0xBB, 0xBF, 'a'}, "a", "a"},
      // Curve files know no UTF-16: FF FE count as two bytes E0..FF.
      {"utf16 mark", {0xFF, 0xFE, 'a', 0x00}, "a", std::string("ÿþa") + '\0'},
      // E9 is one byte E0..FF and none in 80..9F: Windows-1252.
      {"latin letters", {'c', 'a', 'f', 0xE9}, "café", "café"},
      // 93 94 are two bytes in 80..9F and none in E0..FF: Mac Roman.
      {"mac quotes", {0x93, 'x', 0x94}, "\xC2\x93x\xC2\x94", "ìxî"},
      // Equal counts go to Windows-1252.
      {"tie", {0x93, 0xE9}, "\xC2\x93é", "“é"},
      // Windows-1252 refuses 0x81, so ISO Latin 1.
      {"undefined in 1252", {0xE9, 0x81}, "é\xC2\x81", "é\xC2\x81"},
      {"empty", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::decodeTextFile(c.bytes), c.textFile);
    EXPECT_EQ(platform::decodeCurveFileText(c.bytes), c.curveFile);
  }
}

TEST(Text, SplitLinesAtEveryNewlineCharacter) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V oneBreak;
    V twoBreaks;
  };
  // A break at the end yields a final empty line, and empty text yields one empty line. The
  // single-byte breaks are joined by NEL (C2 85) and the line and paragraph separators (E2 80 A8
  // and A9). Those literals are cut into pieces because a hex escape would swallow a following b,
  // c or d.
  const Case cases[] = {
      {"", {""}, {""}},
      {"a", {"a"}, {"a"}},
      {"a\n", {"a", ""}, {"a", ""}},
      {"a\r\nb", {"a", "b"}, {"a", "", "b"}},
      {"a\rb\vc\fd", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
      {"\xE2\x80", {"\xE2\x80"}, {"\xE2\x80"}},  // a cut-off separator is no separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::splitLines(c.text), c.oneBreak);
    EXPECT_EQ(platform::splitLines(c.text, platform::CRLF::twoBreaks), c.twoBreaks);
  }
  // This variant breaks at line feeds alone, so carriage returns stay in the text.
  EXPECT_EQ(platform::splitLinesLF("a\r\nb\rc\n"), (V{"a\r", "b\rc", ""}));
}

TEST(Text, TrimmingCaseMappingAndFolding) {
  EXPECT_EQ(platform::trim(" \t\xC2\xA0x y\xE3\x80\x80 "), "x y");  // NBSP and ideographic space are Zs
  // trim removes spaces and tabs but leaves newlines; trimWhitespaceAndNewlines takes both.
  EXPECT_EQ(platform::trim("\nx\n"), "\nx\n");
  EXPECT_EQ(platform::trimWhitespaceAndNewlines("\r\n x \xE2\x80\xA8"), "x");
  EXPECT_EQ(platform::trimWhitespaceAndNewlines(" \n "), "");
  EXPECT_EQ(platform::trimWhitespaceAndNewlines(" \xFF "), "\xFF");  // invalid bytes are kept, never a crash
  EXPECT_EQ(platform::trimCharacters("\t 12 \t", " \t"), "12");
  // One letter may become two, so the result can differ in length. The digraph turns into its full
  // capital form, not the title-case one.
  EXPECT_EQ(platform::uppercased("straße ǆ"), "STRASSE Ǆ");
  EXPECT_EQ(platform::lowercased("İ"), "i̇");  // no Turkish rules without a locale
  // Both sides fold to the same text, which lets names be compared regardless of case even where ß
  // stands against SS.
  EXPECT_EQ(platform::foldCase("Straße"), platform::foldCase("STRASSE"));
  EXPECT_EQ(platform::foldDiacritics("Crème Brûlée Ångström"), "Creme Brulee Angstrom");
  EXPECT_TRUE(platform::isZsSpace(0x2009));
  EXPECT_FALSE(platform::isZsSpace('\t'));
  EXPECT_TRUE(platform::isWhitespace('\t'));
  // The first value past the Unicode range gets a plain false.
  EXPECT_FALSE(platform::isZsSpace(0x110000));
}

TEST(Text, GraphemeCounting) {
  struct Case {
    std::string text;
    std::size_t count;
  };
  // Counts what a reader sees as one character: a letter with its combining accent, CR LF, or a
  // thumb with its skin tone. The four regional indicators pair up into two flags, and two invalid
  // bytes count one each.
  for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{"e\xCC\x81", 1}, Case{"\r\n", 1},
                        Case{"👍🏽", 1}, Case{"🇩🇪🇫🇷", 2}, Case{"\xFF\xFE", 2}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::graphemeCount(c.text), c.count);
  }
}

TEST(Regex, IcuSyntaxMatchesAnywhereWithGroupsAndByteOffsets) {
  platform::Regex cgats("^CGATS\\.17");
  EXPECT_TRUE(cgats.matches("CGATS.17"));
  EXPECT_FALSE(cgats.matches(" CGATS.17"));
  platform::Regex number("([0-9]+)(?:\\.([0-9]+))?");
  auto match = number.firstMatch("é 12 and 3.25");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->offset, 3u);  // "é " is three bytes
  EXPECT_EQ(match->groups[1], "12");
  // The optional fraction took no part in matching "12", so its group is absent and not an empty
  // string.
  EXPECT_EQ(match->groups[2], std::nullopt);
  auto all = number.allMatches("é 12 and 3.25");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].groups[2], "25");
  // $1 stands for the first group of each match, and both numbers are replaced.
  EXPECT_EQ(number.replacingMatches("a1b22", "<$1>"), "a<1>b<22>");
  platform::Regex insensitive("lab", {.caseInsensitive = true});
  EXPECT_TRUE(insensitive.matches("LAB_L"));
  platform::Regex lines("^b$", {.anchorsMatchLines = true});
  // Without this option ^ and $ would hold just at the ends of the whole text, and the middle line
  // would not match.
  EXPECT_TRUE(lines.matches("a\nb\nc"));
  EXPECT_TRUE(platform::Regex("\\p{L}+").matches("Ärger"));
  // Text that is not valid UTF-8 counts as no match instead of throwing.
  EXPECT_FALSE(platform::Regex("x").matches("\xFF\xFE"));
}

TEST(Regex, BadPatternIsAClearError) {
  try {
    platform::Regex bad("([a-");
    FAIL();
  } catch (const platform::Error& error) {
    // The message has to quote the pattern, so that the bad one can be found.
    EXPECT_NE(std::string(error.what()).find("([a-"), std::string::npos);
  }
}
