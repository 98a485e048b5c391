/*
 * Pins down the XML text of a curve set, mostly line by line. Quad channels and their ink names go
 * in as parallel lists, together with a manifest and a map of darkness per ink; document returns
 * the text and write puts it into a folder. Small helpers supply 256-point ramps, split the text
 * into lines and catch the typed error of a refused input. Many checks use fixed line indexes, so
 * an added or removed output line shifts the ones after it.
 */
#include "VelinorApp/Store/SorvaneCurveSetWriter.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Writer = app::SorvaneCurveSetWriter;
using Error = Writer::WriterError;

// A fixed time makes the created attribute comparable as plain text: 2025-03-01T10:20:30Z.
const platform::ManualClock clock2025(std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} +
                                      std::chrono::hours(10) + std::chrono::minutes(20) + std::chrono::seconds(30));

// With the default top the step is 65535 / 255 = 257 exactly, so the values are whole numbers: 0,
// 257, 514, 771. Other tops, such as 30000, give fractions that the writer has to round.
std::vector<double> ramp(double top = 65535) {
  std::vector<double> values(256);
  for (int i = 0; i < 256; ++i) values[i] = top * i / 255.0;
  return values;
}

std::vector<std::string> lines(const std::string& text) { return platform::splitLinesLF(text); }

// Returns the error so that a test can look at both its kind and its text. If nothing is thrown,
// the failure is recorded first and noCurves is returned just to have a value; a caller expecting
// noCurves still fails.
Error errorOf(const Writer::Channels& channels, const std::vector<std::string>& inks,
              const Writer::Manifest& manifest = {"Set", "SorvaneRIP", 4}) {
  try {
    Writer::document(channels, inks, manifest, {}, clock2025);
  } catch (const Error& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return Error::noCurves();
}

TEST(SorvaneCurveSetWriter, NamesFollowTheDriversRule) {
  using Names = std::vector<std::string>;
  for (const auto& name : Names{"A", std::string(40, 'x'), "Warm-Tone_2"}) EXPECT_TRUE(Writer::isValidName(name));
  // Covers one character too many, an empty name, wrong first characters, forbidden characters
  // inside, and letters outside ASCII, here given as UTF-8 bytes.
  for (const auto& name : Names{std::string(41, 'x'), "", "1abc", "-abc", "_abc", "a b", "a.b", "\xC3\xA9t\xC3\xA9"})
    EXPECT_FALSE(Writer::isValidName(name)) << name;
  // The name also becomes the file name in write, so a path such as ../etc has to be refused.
  const auto error = errorOf({ramp()}, {"K"}, {"../etc", "SorvaneRIP", 4});
  EXPECT_EQ(error.kind(), Error::Kind::invalidName);
  EXPECT_STREQ(error.what(), "invalid curve set name \"../etc\" (letter first, then letters, digits, - or _, max 40)");
}

TEST(SorvaneCurveSetWriter, MarkerLinesGiveTheirInk) {
  // A marker needs a leading # and the word Curve after the ink, in either case shown here; extra
  // #, blanks and trailing text are ignored. A bare "K" gives nullopt because it is no marker, yet
  // document accepts it as an ink name.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"# K Curve", "K"}, {"#K Curve", "K"}, {"# K curve", "K"}, {"##\t #  LK  Curve extra", "LK"},
      {"K", std::nullopt}, {"# K Ramp", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [line, ink] : cases) EXPECT_EQ(Writer::strippedCommentLine(line), ink) << line;
  EXPECT_EQ(Writer::channelNames().size(), 17u);
  EXPECT_EQ(Writer::channelNames().at("PK"), "Black");
}

TEST(SorvaneCurveSetWriter, AttributesEscapeAmpersandFirst) {
  // A missing value drops the attribute, while an empty string still writes it with empty quotes.
  // The manifest relies on this difference for inkset.
  EXPECT_EQ(Writer::attribute("a", std::nullopt), "");
  EXPECT_EQ(Writer::attribute("a", ""), " a=\"\"");
  EXPECT_EQ(Writer::attribute("source", "a<b>&\"c'\n"), " source=\"a&lt;b&gt;&amp;&quot;c'\n\"");
  // Text that already looks escaped is escaped again, so a reader gets back the literal &lt;.
  // Replacing & after < would also damage the entities just written: < would end up as &amp;lt;.
  EXPECT_EQ(Writer::attribute("source", "&lt;"), " source=\"&amp;lt;\"");
}

TEST(SorvaneCurveSetWriter, RawChannelCountFollowsTheInks) {
  // The count depends on which inks occur, not on how many are listed: K and LLK are two names but
  // give 8. Marker lines count as their ink, and a list with just an empty name falls back to 4.
  const std::vector<std::pair<std::vector<std::string>, int>> cases{
      {{"K", "C", "M", "Y"}, 4},     {{"K", "C", "M", "Y", "LC"}, 6}, {{"K", "C", "M", "Y", "LC", "LK"}, 7},
      {{"K", "LLK"}, 8},             {{"K", "# V Curve"}, 10},         {{""}, 4},
      // Trimmed as slot names are.
      {{"K", " LK"}, 7},
  };
  for (const auto& [inks, count] : cases) EXPECT_EQ(Writer::rawChannelCount(inks), count) << inks.back();
}

TEST(SorvaneCurveSetWriter, PlainManifestGivesThirtyLines) {
  const auto text = Writer::document({ramp()}, {"K"}, {"Warm", "SorvaneRIP", 4}, {}, clock2025);
  const auto l = lines(text);
  ASSERT_EQ(l.size(), 31u);  // 30 lines, each ending in a line feed
  EXPECT_EQ(l.back(), "");
  EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(l[1], "<sorvaneCurveSet version=\"1\" name=\"Warm\">");
  EXPECT_EQ(l[2], " <printer driver=\"SorvaneRIP\" rawChannels=\"4\"/>");
  // Without a slot order the printer element has no child and closes itself, as meta does without
  // notes.
  EXPECT_EQ(l[3], " <calibration calibrated=\"false\"/>");
  EXPECT_EQ(l[4], " <meta sourceFormat=\"qtr-quad\" generator=\"Velinor\" created=\"2025-03-01T10:20:30Z\"/>");
  EXPECT_EQ(l[5], " <input name=\"Gray\">");
  EXPECT_EQ(l[6], "  <slot name=\"Black\" darkness=\"1\">");
  EXPECT_EQ(l[7], "   <curve wrap=\"nowrap\" type=\"linear\" gamma=\"0\">");
  EXPECT_EQ(l[8], "    <sequence count=\"256\" lower-bound=\"0\" upper-bound=\"65535\">");
  EXPECT_EQ(l[9].substr(0, 12), "0 257 514 77");
  EXPECT_EQ(l[24].substr(l[24].size() - 6), " 65535");
  EXPECT_EQ(l[25], "    </sequence>");
  EXPECT_EQ(l[26], "   </curve>");
  EXPECT_EQ(l[27], "  </slot>");
  EXPECT_EQ(l[28], " </input>");
  EXPECT_EQ(l[29], "</sorvaneCurveSet>");
}

TEST(SorvaneCurveSetWriter, FullManifestWritesEveryElementInOrder) {
  // Sets each optional part and puts characters that need escaping into several of them, in
  // attributes as well as in element text.
  Writer::Manifest manifest("Full", "Sorvane & Co", 8);
  manifest.inkset = "";
  manifest.slotOrder = std::vector<std::string>{"Black", "Light<Black"};
  manifest.resolution = "1440";
  manifest.mediaType = "Matte";
  manifest.inputSlot = "Sheet";
  manifest.dither = "EvenTone";
  manifest.direction = "Uni";
  manifest.blackPosition = "1";
  manifest.calibrated = true;
  manifest.inkSetLabel = "Carbon";
  manifest.source = "&lt;quad>";
  manifest.notes = "two\nlines & more";
  // The first channel is named by a marker line, but its darkness is looked up under the bare ink
  // K.
  const auto l = lines(Writer::document({ramp(), ramp()}, {"# K Curve", "LK"}, manifest, {{"K", 0.5}}, clock2025));
  EXPECT_EQ(l[2], " <printer driver=\"Sorvane &amp; Co\" inkset=\"\" rawChannels=\"8\">");
  EXPECT_EQ(l[3], "  <slotOrder>Black Light&lt;Black</slotOrder>");
  EXPECT_EQ(l[4], " </printer>");
  EXPECT_EQ(l[5],
            " <calibration resolution=\"1440\" blackPosition=\"1\" mediaType=\"Matte\" inputSlot=\"Sheet\" "
            "dither=\"EvenTone\" direction=\"Uni\" calibrated=\"true\"/>");
  EXPECT_EQ(l[6],
            " <meta inkSetLabel=\"Carbon\" source=\"&amp;lt;quad&gt;\" sourceFormat=\"qtr-quad\" generator=\"Velinor\" "
            "created=\"2025-03-01T10:20:30Z\">");
  EXPECT_EQ(l[7], "  <notes>two");
  EXPECT_EQ(l[8], "lines &amp; more</notes>");
  EXPECT_EQ(l[9], " </meta>");
  EXPECT_EQ(l[11], "  <slot name=\"Black\" darkness=\"0.500\">");
  // A map without the ink gives "1"; each slot takes 22 lines.
  EXPECT_EQ(l[11 + 22], "  <slot name=\"LightBlack\" darkness=\"1\">");
}

TEST(SorvaneCurveSetWriter, SkipsUnusedChannelsAndRefusesBadOnes) {
  // "Not Used" and an empty name are skipped without an error, although both come with a full
  // ramp.
  const auto text = Writer::document({ramp(), ramp(), ramp(), ramp()}, {"K", "# C Curve", "Not Used", ""},
                                     {"Two", "SorvaneRIP", 4}, {}, clock2025);
  std::vector<std::string> slots;
  for (const auto& line : lines(text))
    if (line.rfind("  <slot ", 0) == 0) slots.push_back(line);
  EXPECT_EQ(slots, (std::vector<std::string>{"  <slot name=\"Black\" darkness=\"1\">",
                                             "  <slot name=\"Cyan\" darkness=\"1\">"}));

  // Ink names are case-sensitive: K is known and k is not.
  auto error = errorOf({ramp()}, {"k"});
  EXPECT_EQ(error.kind(), Error::Kind::unknownChannel);
  EXPECT_STREQ(error.what(), "unknown quad channel \"k\"");
  // The ink is checked before the values, and the count before the zeros.
  EXPECT_EQ(errorOf({std::vector<double>(256, 0)}, {"Q"}).kind(), Error::Kind::unknownChannel);
  error = errorOf({std::vector<double>(255, 0)}, {"LK"});
  EXPECT_EQ(error.kind(), Error::Kind::wrongPointCount);
  EXPECT_STREQ(error.what(), "channel LK has 255 values, expected 256");

  // Three ways to end up with nothing to write: channels with no value above zero, no channels at
  // all, and two curves for one ink name. The last is refused as a whole; the curve that does have
  // a name is not written.
  for (const auto& [channels, inks] : std::vector<std::pair<Writer::Channels, std::vector<std::string>>>{
           {{std::vector<double>(256, 0), std::vector<double>(256, -1), std::vector<double>(256, 0)}, {"K", "C", "M"}},
           {{}, {}},
           {{ramp(), ramp()}, {"K"}},
       }) {
    error = errorOf(channels, inks);
    EXPECT_EQ(error.kind(), Error::Kind::noCurves);
    EXPECT_STREQ(error.what(), "no curves to write");
  }
}

TEST(SorvaneCurveSetWriter, ValuesAndDarknessAreRoundedAndClamped) {
  std::vector<double> values(256, 1);
  values[0] = 70000;
  values[1] = -3;
  // Halves round away from zero. Rounding halves to even would turn 0.5 into 0, while 1.5 and
  // 32767.5 come out the same either way.
  values[2] = 0.5;
  values[3] = 1.5;
  values[4] = 32767.5;
  // NaN must become 0, since it has no place in an integer list.
  values[5] = std::nan("");
  // Darkness is clamped to 0 to 1 and written with three decimals, so 1.7 gives 1.000. That
  // differs from the plain 1 used when the ink has no entry.
  const auto text = Writer::document({values, ramp(), ramp()}, {"K", "C", "LK"}, {"R", "SorvaneRIP", 7},
                                     {{"K", 1.7}, {"C", -0.2}, {"LK", 0.3333}}, clock2025);
  const auto l = lines(text);
  EXPECT_EQ(l[9].substr(0, 25), "65535 0 1 2 32768 0 1 1 1");
  EXPECT_EQ(l[6], "  <slot name=\"Black\" darkness=\"1.000\">");
  // A slot takes 22 lines: three opening tags, 16 lines of values and three closing tags. The
  // second slot therefore starts at 6 + 22 = 28 and the third at 50.
  EXPECT_EQ(l[6 + 22], "  <slot name=\"Cyan\" darkness=\"0.000\">");
  EXPECT_EQ(l[6 + 44], "  <slot name=\"LightBlack\" darkness=\"0.333\">");
}

TEST(SorvaneCurveSetWriter, WritesAFileXmllintAccepts) {
  const auto folder = testsupport::temporaryHome();
  const auto file = Writer::write({ramp(), ramp(30000), ramp(9000)}, {"K", "LK", "LLK"}, {"Carbon-3", "SorvaneRIP", 8},
                                  {}, folder);
  EXPECT_EQ(file, folder / "Carbon-3.sorvanecurves");
  // The first run checks that the document is well-formed and must print no complaint. The second
  // counts the slot elements, one for each of the three inks.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--noout", file.string()}, {"--xpath", "count(//slot)", file.string()}}) {
    platform::ProcessRequest request;
    request.executable = "/usr/bin/xmllint";
    request.arguments = arguments;
    const auto result = platform::runProcess(request);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    if (arguments[0] == "--xpath") EXPECT_EQ(platform::trimWhitespaceAndNewlines(result.standardOutput), "3");
    else EXPECT_EQ(result.standardError, "");
  }

  // Refused input leaves no file; an unwritable folder is cannotWrite.
  EXPECT_THROW(Writer::write({ramp()}, {"X"}, {"Other", "SorvaneRIP", 4}, {}, folder), Error);
  EXPECT_FALSE(std::filesystem::exists(folder / "Other.sorvanecurves"));
  try {
    // The folder is not created on demand: a missing one is an error whose message carries the
    // full path of the intended file.
    Writer::write({ramp()}, {"K"}, {"Other", "SorvaneRIP", 4}, {}, folder / "missing");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), Error::Kind::cannotWrite);
    EXPECT_EQ(std::string(error.what()), "cannot write " + (folder / "missing" / "Other.sorvanecurves").string());
  }
}

}  // namespace
