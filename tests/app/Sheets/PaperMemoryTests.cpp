/*
 * Checks the memory of the last paper used, overall and for each printer. Entries are recorded
 * from print information, read back from the defaults and applied to other print information.
 * Sizes are stored upright with a separate landscape flag, which is why the tests keep comparing
 * 842 × 595 tickets with 595 × 842 entries. Further tests cover stored values of the wrong type
 * and the rules by which a remembered paper counts as the current one.
 */
#include "VelinorApp/Sheets/PaperMemory.hpp"

#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

using namespace app;
using platform::PrintInfo;
using platform::PrintOrientation;

namespace {

// The size is already turned, 842 wide and 595 high, as a landscape ticket carries it.
PrintInfo a4Landscape(const std::string& printer) {
  PrintInfo info;
  info.printerName = printer;
  info.paperName = "iso_a4_210x297mm";
  info.localizedPaperName = "A4";
  info.paperSize = {842, 595};
  info.orientation = PrintOrientation::landscape;
  info.imageablePageBounds = {36, 18, 770, 559};
  return info;
}

PrintInfo letter(const std::string& printer) {
  PrintInfo info;
  info.printerName = printer;
  info.paperName = "na_letter_8.5x11in";
  info.localizedPaperName = "US Letter";
  info.paperSize = {612, 792};
  info.imageablePageBounds = {18, 36, 576, 720};
  return info;
}

}  // namespace

TEST(PaperMemory, PapersComeBackFromFreshDefaultsAndApplyOnTheRig) {
  testsupport::CupsRig rig;
  rig.addFileQueue("qtr", "qtr-like.ppd", "", "QTR Studio");
  rig.addFileQueue("svr", "sorvanerip-like.ppd");
  PaperMemory::record(a4Landscape("QTR Studio"));
  PaperMemory::record(letter("svr"));

  // Opens the defaults file again, so the entries below must have reached the disk and cannot come
  // from an object used for recording.
  platform::UserDefaults fresh(platform::UserDefaults::standardFile());
  const auto a4 = PaperMemory::entry("QTR Studio", fresh);
  ASSERT_TRUE(a4);
  EXPECT_EQ(a4->portraitWidth, 595);
  EXPECT_EQ(a4->portraitHeight, 842);
  EXPECT_TRUE(a4->isLandscape);
  EXPECT_EQ(a4->paperName, "iso_a4_210x297mm");
  EXPECT_TRUE(a4->pageFormat);
  // The svr ticket was recorded second, so it is the last used one, while the entry for QTR Studio
  // stays.
  EXPECT_EQ(PaperMemory::lastUsed(fresh)->printerName, "svr");
  EXPECT_EQ(PaperMemory::entry("svr", fresh)->label(), "US Letter");

  // Starts from another printer, paper and orientation, so each value checked below must have been
  // set by apply.
  PrintInfo info = letter("svr");
  PaperMemory::apply(*a4, info, true);
  EXPECT_EQ(info.printerName, "QTR Studio");
  EXPECT_EQ(info.orientation, PrintOrientation::landscape);
  EXPECT_EQ(info.paperName, "iso_a4_210x297mm");
  EXPECT_NEAR(info.paperSize.width, 842, 1);
  EXPECT_NEAR(info.paperSize.height, 595, 1);
  EXPECT_TRUE(a4->matches(info));

  // Without a usable page format: portrait, the paper, then landscape.
  PaperMemory::Entry bare = *a4;
  // Two bytes that are no page format, together with the missing paper name, leave only the size
  // and the orientation to work from.
  bare.pageFormat = std::vector<std::uint8_t>{'n', 'o'};
  bare.paperName.reset();
  PrintInfo other = letter("svr");
  // With false as the last argument the ticket keeps its own printer and takes only the paper.
  PaperMemory::apply(bare, other, false);
  EXPECT_EQ(other.printerName, "svr");
  EXPECT_EQ(other.orientation, PrintOrientation::landscape);
  EXPECT_NEAR(other.paperSize.width, 842, 1);
  EXPECT_NEAR(other.paperSize.height, 595, 1);

  // A remembered printer that was removed: the printer stays, the paper applies.
  rig.tool("/usr/sbin/lpadmin", {"-x", "qtr"});
  PrintInfo kept = letter("svr");
  PaperMemory::apply(*a4, kept, true);
  EXPECT_EQ(kept.printerName, "svr");
  EXPECT_EQ(kept.orientation, PrintOrientation::landscape);
  EXPECT_EQ(kept.paperName, "iso_a4_210x297mm");
}

TEST(PaperMemory, RecordingKeepsOtherPrintersAndSkipsUnnamedOnes) {
  platform::UserDefaults defaults;
  PaperMemory::record(letter(""), defaults);
  // A ticket without a printer name has no key to be stored under, and it does not become the last
  // used paper either.
  EXPECT_FALSE(defaults.object("SorvanePaperMemory.lastUsed"));
  PaperMemory::record(letter("one"), defaults);
  PaperMemory::record(a4Landscape("two"), defaults);
  EXPECT_TRUE(PaperMemory::entry("one", defaults));
  EXPECT_EQ(PaperMemory::lastUsed(defaults)->printerName, "two");
  // The 842 × 595 ticket is stored as width 595 and height 842 with the landscape flag set.
  const auto stored = *defaults.dictionaryValue("SorvanePaperMemory.lastUsed");
  EXPECT_EQ(stored["width"], 595);
  EXPECT_EQ(stored["height"], 842);
  EXPECT_EQ(stored["landscape"], true);
  EXPECT_TRUE(stored["pageFormat"].is_binary());
}

TEST(PaperMemory, MalformedDefaultsGiveNoEntry) {
  platform::UserDefaults defaults;
  defaults.set("SorvanePaperMemory.lastUsed", "Letter");
  EXPECT_FALSE(PaperMemory::lastUsed(defaults));
  defaults.set("SorvanePaperMemory.byPrinter", nlohmann::json::array({1}));
  EXPECT_FALSE(PaperMemory::entry("p", defaults));
  // A text as width, a missing printer or a value that is no dictionary rejects the entry. Wrong
  // types in the optional fields of "portrait" only drop those fields: "yes" does not count as
  // true, and 7 is no paper name.
  defaults.set("SorvanePaperMemory.byPrinter",
               nlohmann::json::parse(R"({"textWidth": {"printer": "p", "width": "612", "height": 792},
                                         "noPrinter": {"width": 612, "height": 792},
                                         "notADictionary": 3,
                                         "portrait": {"printer": "p", "width": 612, "height": 792,
                                                      "landscape": "yes", "paperName": 7}})"));
  EXPECT_FALSE(PaperMemory::entry("textWidth", defaults));
  EXPECT_FALSE(PaperMemory::entry("noPrinter", defaults));
  EXPECT_FALSE(PaperMemory::entry("notADictionary", defaults));
  const auto portrait = PaperMemory::entry("portrait", defaults);
  ASSERT_TRUE(portrait);
  EXPECT_FALSE(portrait->isLandscape);
  EXPECT_FALSE(portrait->paperName);
}

TEST(PaperMemory, MatchesAndLabel) {
  PaperMemory::Entry e;
  e.portraitWidth = 612;
  e.portraitHeight = 792;
  // Points become inches at 72 to the inch: 612 / 72 = 8.5 and 792 / 72 = 11.
  EXPECT_EQ(e.label(), "8.5 \u00d7 11 in");
  e.portraitWidth = 595.28;
  e.portraitHeight = 841.89;
  // Four significant digits are kept: 595.28 / 72 = 8.2678 reads 8.268, and 841.89 / 72 = 11.693
  // reads 11.69.
  EXPECT_EQ(e.label(), "8.268 \u00d7 11.69 in");

  PrintInfo info;
  info.paperName.reset();
  e.portraitWidth = 612;
  e.portraitHeight = 792;
  // Turned back this is 611 × 793, exactly one point from 612 × 792 on each side, which still
  // matches.
  info.paperSize = {793, 611};  // one point off on each side, turned
  EXPECT_TRUE(e.matches(info));
  // 1.01 points off is just over the tolerance.
  info.paperSize = {613.01, 792};
  EXPECT_FALSE(e.matches(info));
  e.paperName = "Letter";
  EXPECT_FALSE(e.matches(info));  // no name on the print information: sizes decide
  info.paperName = "Letter";
  EXPECT_TRUE(e.matches(info));  // names decide whatever the size
  info.paperName = "Legal";
  info.paperSize = {612, 792};
  EXPECT_FALSE(e.matches(info));

  // One paper under the print server's name, a PPD's and the older one is
  // the same paper; another paper is not, whatever its size.
  const struct {
    const char* remembered;
    const char* current;
    platform::PrintSize size;
    bool same;
  } names[] = {
      {"A4", "iso_a4_210x297mm", {595, 842}, true},
      {"iso_a4_210x297mm", "A4", {842, 595}, true},
      {"a4", "A4", {595, 842}, true},
      {"Letter", "na_letter_8.5x11in", {612, 792}, true},
      {"A4", "na_letter_8.5x11in", {595, 842}, false},
      {"A4", "iso_a4_210x297mm", {612, 792}, true},             // the names say it
      {"Fine Art 13x19", "iso_a4_210x297mm", {595, 842}, true},  // unknown: the size says it
      {"Fine Art 13x19", "A4", {612, 792}, false},
  };
  e.portraitWidth = 595;
  e.portraitHeight = 842;
  for (const auto& n : names) {
    // Adds the two names to any failure message, since all rows share one expectation.
    SCOPED_TRACE(std::string(n.remembered) + " / " + n.current);
    e.paperName = n.remembered;
    info.paperName = n.current;
    info.paperSize = n.size;
    EXPECT_EQ(e.matches(info), n.same);
  }
}
