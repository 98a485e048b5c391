/*
 * Checks glyph lookup, text width and splitting into characters. All three work on what a reader
 * sees as one character, so an accent stored separately adds neither a glyph nor any width.
 */
#include "main/charts/PixelFont.hpp"

#include <gtest/gtest.h>

using tool::PixelFont;

TEST(PixelFont, LookupFallsBackThroughCaseAndDiacritics) {
  // Seven rows from top to bottom, five columns in the low bits: 0E is 01110.
  const PixelFont::Rows a = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
  const PixelFont::Rows question = {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04};
  EXPECT_EQ(PixelFont::rows("A"), a);
  EXPECT_EQ(PixelFont::rows("a"), a);
  EXPECT_EQ(PixelFont::rows("Ä"), a);
  EXPECT_EQ(PixelFont::rows("a\u0308"), a);  // decomposed ä
  EXPECT_EQ(PixelFont::rows("é"), PixelFont::rows("E"));
  EXPECT_EQ(PixelFont::rows("ß"), PixelFont::rows("S"));
  // Characters without a glyph get the question mark.
  EXPECT_EQ(PixelFont::rows("!"), question);
  EXPECT_EQ(PixelFont::rows("*"), question);
  EXPECT_EQ(PixelFont::rows("\u2013"), PixelFont::rows("-"));
  EXPECT_EQ(PixelFont::rows("\u00D7"), (PixelFont::Rows{0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00}));
}

TEST(PixelFont, WidthCountsCharacters) {
  EXPECT_EQ(PixelFont::width("", 3), 0);
  // Two characters of 6 columns at scale 2 are 24, less the last gap of 2.
  EXPECT_EQ(PixelFont::width("AB", 2), 22);
  EXPECT_EQ(PixelFont::width("é—", 1), 11);
  EXPECT_EQ(PixelFont::characters("e\u0301x"), (std::vector<std::string>{"e\u0301", "x"}));
}
