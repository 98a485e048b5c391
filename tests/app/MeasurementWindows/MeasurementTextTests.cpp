/*
 * Tests of the text rules behind file loading, with no files or dialogs involved. They follow the
 * order in which a measurement is read: bytes are decoded to UTF-8, split into lines, labelled by
 * name and first line, and, for density lists, parsed into numbers. Failure is an empty optional
 * at each of these steps except splitting, so callers can tell it from an empty text or a zero
 * reading. Most tests are tables or short lists of input and expected result.
 */
#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace app;

namespace {

std::optional<std::string> decodeBytes(const std::string& bytes) { return MeasurementText::decode(platform::asBytes(bytes)); }

// Widens ASCII by pairing each character with a zero byte: C becomes 00 43 in big-endian order and
// 43 00 in little-endian order. No byte order mark is added; cases that need one prepend it.
std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    // The one-character string is needed because adding '\0' to a char would be integer
    // arithmetic, and a "\0" literal would append nothing.
    if (bigEndian) out += std::string(1, '\0') + c;
    else out += std::string(1, c) + '\0';
  }
  return out;
}

}  // namespace

TEST(MeasurementText, DecodesByMarkZerosAndFallbacks) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> text;
  };
  // A mark is binding: a broken body after it gives no text, as with the 13 bytes of the
  // odd-length case. Without a mark, zero bytes in even-length data suggest UTF-16, then UTF-8 is
  // tried, then Windows-1252, then ISO Latin 1. The last step is reached by byte 81, which
  // Windows-1252 leaves unassigned and which becomes U+0081. Empty input counts as a failure, not
  // as empty text.
  const std::vector<Case> cases{
      {"empty", "", std::nullopt},
      {"UTF-8 mark", "\xEF\xBB\xBF" "CTI3", "CTI3"},
      {"UTF-8 mark, body not UTF-8", "\xEF\xBB\xBF" "caf\xE9", std::nullopt},
      {"UTF-16 LE mark", "\xFF\xFE" + utf16("CGATS", false), "CGATS"},
      {"UTF-16 BE mark", "\xFE\xFF" + utf16("CGATS", true), "CGATS"},
      {"UTF-16 LE mark, odd length", "\xFF\xFE" + utf16("CGATS", false) + "x", std::nullopt},
      {"UTF-16 LE without mark", utf16("Density\n0.1", false), "Density\n0.1"},
      {"UTF-16 BE without mark", utf16("Density\n0.1", true), "Density\n0.1"},
      // Odd-length data with many zeros is no UTF-16; it falls back to UTF-8.
      {"zeros, odd length", std::string("a\0b\0c", 5), std::string("a\0b\0c", 5)},
      {"UTF-8", "L*\xC3\xA9", "L*\xC3\xA9"},
      {"Windows-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"ISO Latin 1 for bytes 1252 lacks", "\x81\xE9", "\xC2\x81\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBytes(c.bytes), c.text) << c.what;
}

TEST(MeasurementText, LinesJoinLineEndsAndStripSpaces) {
  // CRLF counts as one line end and a lone CR as another, so the three ends here give four lines,
  // the last one empty. The flag strips spaces inside a line too: "a b" becomes "ab".
  EXPECT_EQ(MeasurementText::lines("a b\r\nc\rd\n", true), (std::vector<std::string>{"ab", "c", "d", ""}));
  EXPECT_EQ(MeasurementText::lines("  CGATS.17\t x\r\n", false), (std::vector<std::string>{"  CGATS.17\t x", ""}));
  // A CR followed by CRLF is two line ends, not one or three.
  EXPECT_EQ(MeasurementText::lines("\r\r\n", true), (std::vector<std::string>{"", "", ""}));
}

TEST(MeasurementText, FormatLabelOfFirstLines) {
  struct Case {
    std::optional<std::string> line;
    std::optional<std::string> name;
    std::optional<std::string> label;
  };
  // A .cmxf name wins over any first line, even a missing one. Otherwise the line decides, and the
  // match can be strict: a space before CTI3 loses the label, while density is accepted in either
  // case. What follows L* matters as well, since a number there means SpyderPrint and a*b* means a
  // file with a header.
  const std::vector<Case> cases{
      {"anything", "TARGET.CMXF", "CMXF"},
      {std::nullopt, "x.cmxf", "CMXF"},
      {std::nullopt, "x.txt", std::nullopt},
      {"CGATS.17", "x.txt", "CGATS"},
      {"LGOROWLENGTH\t21", std::nullopt, "CGATS"},
      {"BEGIN_DATA_FORMAT", std::nullopt, "SpyderPrintCGATS"},
      {"CTI3", "x.ti3", "TI3"},
      {" CTI3", "x.ti3", std::nullopt},
      {"GRAY\tL", std::nullopt, "dataTool"},
      {"Name\tL", std::nullopt, "ColorMunki File"},
      {"QTR-Linearize-Data", std::nullopt, "QTR-Linearize-Data-out file"},
      {"QTR-Create-ICC", std::nullopt, "QTR-Create-ICC File"},
      {"1\t95", std::nullopt, "SpyderPrint File"},
      {"L*50.00", std::nullopt, "SpyderPrint File"},
      {"L*a*b*", std::nullopt, "miscWithHeader"},
      {"Patch\tL", std::nullopt, "StepWedgeTool File"},
      {"VelinorMeasurementDataFile", std::nullopt, "VLNCIELab"},
      {"density", std::nullopt, "Density File"},
      {"DENSITY", std::nullopt, "Density File"},
      {"hello", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MeasurementText::formatLabel(c.line, c.name), c.label) << c.line.value_or("(none)");
}

TEST(MeasurementText, UnrecognizedFirstLineQuotesSixtyCharacters) {
  // Starts with the comma so that it fits after both a quoted line and the words for an empty one.
  const std::string tail =
      ", which is not the start of any measurement format the app reads.\n\nFiles from i1Profiler, Argyll, "
      "SpyderPrint, ColorMunki, the Scanned Target Reader and the QTR tools are recognized by their own headers. "
      "A hand-typed list of densitometer readings must begin with the word Density on a line of its own, "
      "followed by one reading per line from lightest to darkest.\n\nIf this file came from measuring software, "
      "choose Help \u25B8 Report a Problem\u2026 and attach it.";
  // A line of nothing but white space is described as empty instead of being quoted.
  EXPECT_EQ(MeasurementText::unrecognizedFirstLineMessage(" \t\r"), "The first line of the file is an empty line" + tail);
  // At 75 characters the line is over the limit, so 60 are kept and the ellipsis goes inside the
  // closing quote.
  const std::string line75(75, 'x');
  EXPECT_EQ(MeasurementText::unrecognizedFirstLineMessage(line75),
            "The first line of the file is \u201C" + std::string(60, 'x') + "\u2026\u201D" + tail);
  // Characters, not bytes: 60 accented letters stay whole.
  std::string accented;
  // An e plus a combining accent is one visible character but two code points and three bytes. The
  // 61 letters take 183 bytes, and the cut must fall after 180, between letters.
  for (int i = 0; i < 61; ++i) accented += "e\u0301";
  const auto message = MeasurementText::unrecognizedFirstLineMessage(accented);
  EXPECT_NE(message.find(accented.substr(0, 60 * 3) + "\u2026\u201D"), std::string::npos);
  EXPECT_EQ(MeasurementText::unrecognizedFirstLineMessage("  hello  "),
            "The first line of the file is \u201Chello\u201D" + tail);
}

TEST(MeasurementText, DensityReadingRules) {
  // Surrounding spaces are ignored and a single comma serves as the decimal point.
  EXPECT_EQ(MeasurementText::readingValue(" 0,35 "), 0.35);
  EXPECT_EQ(MeasurementText::readingValue("1.20"), 1.2);
  EXPECT_EQ(MeasurementText::readingValue("1,000.5"), std::nullopt);  // a comma with a point is no decimal comma
  EXPECT_EQ(MeasurementText::readingValue("abc"), std::nullopt);
  // Number parsers commonly accept nan and inf, but neither is usable as a density, so they are
  // refused like plain words.
  EXPECT_EQ(MeasurementText::readingValue("nan"), std::nullopt);
  EXPECT_EQ(MeasurementText::readingValue("inf"), std::nullopt);
  // The header may be indented, in any case and followed by more text, but the word must be
  // complete.
  EXPECT_TRUE(MeasurementText::isDensityHeader("  DENSITY readings"));
  EXPECT_FALSE(MeasurementText::isDensityHeader("Dens"));
}
