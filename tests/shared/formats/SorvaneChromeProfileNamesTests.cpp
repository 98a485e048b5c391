/*
 * Covers the text rules that turn free names, file names and ink markers into the short
 * identifiers used by profiles. Sanitizing yields a name that the validity check accepts, while
 * the file-name variant can also answer that a file has no driver name. Ink markers are reduced to
 * abbreviations, and slot names are mapped to ink codes with the printer's head as an optional
 * guide. The tests are mostly tables of input and expected result.
 */
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <gtest/gtest.h>

using P = shared::SorvaneChromeProfile;

TEST(SorvaneChromeProfileNames, SanitizedName) {
  struct Case {
    std::string in, out;
  };
  // An ending counts as an extension when the dot is followed by no more than four characters, and
  // only the last one goes. A result that does not start with a letter gets a leading P, which
  // counts toward the limit of 40: "9" and fifty b's become "P9" and 38 b's.
  const std::vector<Case> cases{
      {"  My Curve.quad ", "My_Curve"},
      {"archive.tar.gz", "archive_tar"},
      {"r1.25", "r1"},
      {"Profile 1.5 gamma", "Profile_1_5_gamma"},
      {".hidden", "P_hidden"},
      {"name.", "name"},
      {"3-ink", "P3-ink"},
      {"_x", "P_x"},
      {"", "P"},
      {"   ", "P"},
      {"\u00a0\u3000\tWarm\u2009", "Warm"},  // Unicode spaces are trimmed
      {"Line\r\nBreak", "Line_Break"},        // CRLF is one character
      {"\nLead", "P_Lead"},                   // line breaks are not trimmed
      {"Épreuve", "P_preuve"},
      {"E\u0301preuve", "P_preuve"},          // a letter with a combining accent is one character
      {"Ink 👍🏽 test", "Ink___test"},        // an emoji with a skin tone is one character
      {"Tone.tiff", "Tone"},
      {"Tone.tiff2", "Tone_tiff2"},           // a dot and five characters is no extension
      {std::string(50, 'a'), std::string(40, 'a')},
      {"9" + std::string(50, 'b'), "P9" + std::string(38, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(P::sanitizedName(c.in), c.out);
    // Ties the two functions together: whatever the input, the sanitized name must pass the
    // validity check.
    EXPECT_TRUE(P::isValidSorvaneRIPName(P::sanitizedName(c.in)));
  }
}

TEST(SorvaneChromeProfileNames, IsValidSorvaneRIPName) {
  for (const std::string& valid : {std::string("K3_matte-b2"), std::string("a"), std::string(40, 'x')})
    EXPECT_TRUE(P::isValidSorvaneRIPName(valid)) << valid;
  for (const std::string& invalid :
       {std::string("3K"), std::string(""), std::string("a b"), std::string("ab.c"), std::string("é"),
        std::string(41, 'x'), std::string(" a"), std::string("-a")})
    EXPECT_FALSE(P::isValidSorvaneRIPName(invalid)) << invalid;
}

TEST(SorvaneChromeProfileNames, DriverNameOfAFile) {
  struct Case {
    std::string file;
    std::optional<std::string> name;
  };
  // Unlike sanitizedName, this works on bytes and does not trim. The two UTF-8 bytes of é give two
  // underscores in "Caf__", and the leading space of " lead" becomes "P_lead". A stem of 255
  // characters is accepted and cut to 40, while 256 gives no name.
  const std::vector<Case> cases{
      {"Warm Tone.sch", "Warm_Tone"},
      {"WARM.SCH", "WARM"},
      {"x.sorvanecurves", "x"},
      {"curve.quad", "curve"},
      {"curve.QuAd", "curve"},
      {"notes.txt", std::nullopt},
      {".sch", std::nullopt},
      {"sch", std::nullopt},
      {"2024_print.quad", "P2024_print"},
      {"a.b.sch", "a_b"},
      {"Café.sch", "Caf__"},
      {" lead.sch", "P_lead"},
      {std::string(256, 'a') + ".sch", std::nullopt},
      {std::string(255, 'a') + ".sch", std::string(40, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(P::sorvaneRIPNameForFileNamed(c.file), c.name);
  }
  // Here é is the single byte 0xE9, which is not valid UTF-8 on its own; it gives one underscore.
  const std::vector<std::uint8_t> latin1{'C', 'a', 'f', 0xE9, '.', 's', 'c', 'h'};
  EXPECT_EQ(P::sorvaneRIPNameForFileNameBytes(latin1), "Caf_");
}

TEST(SorvaneChromeProfileNames, InkAbbreviation) {
  struct Case {
    const char* marker;
    std::optional<std::string> abbreviation;
  };
  // Leading hash signs and blanks go, then a trailing "curve" in any letter case, even without a
  // space before it. If nothing is left there is no abbreviation. Other text, such as "Not Used",
  // comes back as it is.
  for (const Case& c : {Case{"# K Curve", "K"}, Case{"#LLK curve", "LLK"}, Case{"## # LC", "LC"}, Case{"Kcurve", "K"},
                        Case{"# Curve", std::nullopt}, Case{"curve", std::nullopt}, Case{"#", std::nullopt},
                        Case{"   ", std::nullopt}, Case{"Gray", "Gray"}, Case{"k CURVE", "k"},
                        Case{"\u00a0# MK Curve\u2003", "MK"}, Case{"Not Used", "Not Used"}}) {
    SCOPED_TRACE(c.marker);
    EXPECT_EQ(P::inkAbbreviation(c.marker), c.abbreviation);
  }
}

TEST(SorvaneChromeProfileNames, InkCode) {
  const std::vector<std::string> epson{"MK", "C", "M", "Y", "R", "B", "PK", "GL"};
  const std::vector<std::string> cmyk{"K", "C", "M", "Y"};
  struct Case {
    const char* key;
    P::HeadCodes head;
    const char* code;
  };
  // "Black" means K without a head, but PK on a head that lists PK and no K. A name whose code the
  // head lacks stays as written, as LightCyan does on the four-color head, and so do codes and
  // unknown names. Matching is case-sensitive.
  for (const Case& c : {Case{"LC", std::nullopt, "LC"}, Case{"Black", std::nullopt, "K"}, Case{"Black", epson, "PK"},
                        Case{"MatteBlack", std::nullopt, "MK"}, Case{"black", std::nullopt, "black"},
                        Case{"Foo", std::nullopt, "Foo"}, Case{"LightCyan", cmyk, "LightCyan"},
                        Case{"PK", cmyk, "PK"}, Case{"Gloss", std::nullopt, "GL"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(P::inkCode(c.key, c.head), c.code);
  }
  EXPECT_EQ(P::slotNameForCode().size(), 17u);
  EXPECT_EQ(P::sorvaneRIPProfileExtensions(), (std::vector<std::string>{"sch", "sorvanecurves", "quad"}));
}
