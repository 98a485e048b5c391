/*
 * GoogleTest cases that pin down the choices made before a sheet is printed: which ICC profiles a
 * search lists, how paper is named and offered again, when a driver warning appears, how colour
 * mode and mirroring change a layout, and how turning the page moves its margins. The tests share
 * no fixture object and build their own pickers, layouts and print info. Within a test, though,
 * steps build on one another, so a later expectation often depends on the search text, paper or
 * orientation an earlier step left behind.
 */
#include "VelinorApp/SheetOutput/ICCProfilePicker.hpp"
#include "VelinorApp/SheetOutput/PrinterPaperChanges.hpp"
#include "VelinorApp/SheetOutput/SheetColorOptions.hpp"
#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"

#include <gtest/gtest.h>

using namespace app;

namespace {

// The order and number of entries matter, because the tests expect fixed rows and counts such as
// "2 of 4 profiles". Folders and file names matter too: "papers" occurs only in paths.
std::vector<ICCProfileInfo> profiles() {
  return {{"SC-P900 Baryta", "/icc/papers/SC-P900 Baryta.icc"},
          {"SC-P900 Hot Press", "/icc/papers/SC-P900 Hot Press.icc"},
          {"R2400 Premium Luster", "/icc/old/R2400 Premium Luster.icc"},
          {"Canon PRO-1000 Platine", "/icc/canon/PRO1000 Platine.icc"}};
}

// Keeps the list's order, so comparing the result checks the sequence of the rows as well as which
// profiles are present.
std::vector<std::string> names(const std::vector<ICCProfileInfo>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name);
  return out;
}

}  // namespace

TEST(ICCProfilePicker, StartsWithThePrintersModelAndPreselectsOnlyWhatItShows) {
  // The printer's first model token that some profile mentions fills the search.
  ICCProfilePicker picker(profiles(), "/icc/papers/SC-P900 Hot Press.icc", "EPSON SC-P900 Series");
  // "EPSON" is passed over since no profile contains it, and the hyphen is dropped from "SC-P900".
  // The shortened text still finds "SC-P900 Baryta", so punctuation in the profile's name is
  // ignored as well.
  EXPECT_EQ(picker.searchText(), "SCP900");
  EXPECT_EQ(names(picker.filtered()), (std::vector<std::string>{"SC-P900 Baryta", "SC-P900 Hot Press"}));
  EXPECT_EQ(picker.countText(), "2 of 4 profiles");
  EXPECT_EQ(picker.initialRow(), 1);
  EXPECT_TRUE(picker.canChoose());

  // A preselected profile the search hides is not selected; row 0 is.
  ICCProfilePicker hidden(profiles(), "/icc/old/R2400 Premium Luster.icc", "SC-P900");
  EXPECT_EQ(hidden.initialRow(), 0);
  // Clearing the search lists everything and finds the preselected one again.
  hidden.setSearchText("");
  EXPECT_EQ(hidden.countText(), "4 profiles");
  // The row is an index into the filtered list. With all four listed, the R2400 profile is at
  // index 2, which shows that the preselected path survives a search that hid it.
  EXPECT_EQ(hidden.initialRow(), 2);

  // A model number no profile mentions leaves the search empty.
  ICCProfilePicker unknown(profiles(), std::nullopt, "Stylus Photo 1400");
  EXPECT_EQ(unknown.searchText(), "");
  EXPECT_EQ(unknown.filtered().size(), 4u);
  EXPECT_EQ(unknown.initialRow(), 0);
}

TEST(ICCProfilePicker, SearchWordsCountsAndAnEmptyList) {
  ICCProfilePicker picker(profiles(), std::nullopt, "");
  // One picker runs through all the rows, each query replacing the last. The rows cover letter
  // case, words split at spaces and tabs that must all match, and a query of pure punctuation,
  // which restricts nothing.
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"baryta", {"SC-P900 Baryta"}},
      {"p900 \thot", {"SC-P900 Hot Press"}},
      {"papers", {"SC-P900 Baryta", "SC-P900 Hot Press"}},  // the folder counts too
      {"-- ++ //", {"SC-P900 Baryta", "SC-P900 Hot Press", "R2400 Premium Luster", "Canon PRO-1000 Platine"}},
      {"matte", {}},
  };
  for (const auto& c : cases) {
    picker.setSearchText(c.query);
    EXPECT_EQ(names(picker.filtered()), c.expected) << c.query;
  }
  // These checks read the state left by the last row, "matte", so a row added after it would
  // change what they see.
  EXPECT_EQ(picker.countText(), "0 of 4 profiles");
  EXPECT_FALSE(picker.initialRow());
  EXPECT_FALSE(picker.canChoose());
  EXPECT_FALSE(picker.profile(0));

  // With no profiles, neither the preselected path nor the printer name produces a row, and the
  // count drops its "of" form.
  ICCProfilePicker none({}, "/icc/gone.icc", "SC-P900");
  EXPECT_EQ(none.countText(), "0 profiles");
  EXPECT_FALSE(none.initialRow());
  EXPECT_FALSE(none.canChoose());

  picker.setSearchText("");
  EXPECT_EQ(picker.countText(), "4 profiles");  // plural for every count
  EXPECT_EQ(picker.profile(3)->path, "/icc/canon/PRO1000 Platine.icc");
  // Valid rows run from 0 to 3 here; one past the end and a negative row both give no profile.
  EXPECT_FALSE(picker.profile(4));
  EXPECT_FALSE(picker.profile(-1));
  EXPECT_EQ(ICCProfilePicker::folder(*picker.profile(3)), "/icc/canon");
}

TEST(PrinterPaperChanges, PaperItemAndTheRememberedPaperQuestion) {
  platform::PrintInfo info;
  info.printerName = "Stylus";
  // Sizes are in points, 72 to the inch: 612 / 72 = 8.5 and 792 / 72 = 11. While the paper has no
  // name, the menu title says "Custom" and the current paper is described by size alone.
  info.paperSize = {612, 792};
  EXPECT_EQ(PrinterPaperChanges::paperMenuTitle(info), "Custom \u00b7 8.5 \u00d7 11 in");
  EXPECT_EQ(PrinterPaperChanges::currentPaper(info), "8.5 \u00d7 11 in");
  info.paperName = "A4";
  info.localizedPaperName = "A4";
  // 595.28 / 72 = 8.2678 and 841.89 / 72 = 11.693, shown with four significant digits as 8.268 and
  // 11.69.
  info.paperSize = {595.28, 841.89};
  EXPECT_EQ(PrinterPaperChanges::paperMenuTitle(info), "A4 \u00b7 8.268 \u00d7 11.69 in");

  EXPECT_FALSE(PrinterPaperChanges::rememberedPaperQuestion(std::nullopt, info));
  // The remembered size is in whole points, 0.28 and 0.11 away from the current sheet, and must
  // still count as the same paper, so nothing is asked.
  PaperMemory::Entry same;
  same.printerName = "Stylus";
  same.paperName = "A4";
  same.portraitWidth = 595;
  same.portraitHeight = 842;
  EXPECT_FALSE(PrinterPaperChanges::rememberedPaperQuestion(same, info));

  // A remembered Letter sheet without a display name is offered by its size.
  PaperMemory::Entry letter;
  letter.printerName = "Stylus";
  letter.portraitWidth = 612;
  letter.portraitHeight = 792;
  const auto question = PrinterPaperChanges::rememberedPaperQuestion(letter, info);
  // Stops the test here if there is no question, since the lines below dereference it.
  ASSERT_TRUE(question);
  EXPECT_EQ(question->message, "Use the last paper for this printer?");
  EXPECT_EQ(question->informative,
            "The last sheet printed on \u201cStylus\u201d was 8.5 \u00d7 11 in. The current sheet is A4.");
  EXPECT_EQ(question->useButton, "Use 8.5 \u00d7 11 in");
  EXPECT_EQ(question->keepButton, "Keep A4");
}

TEST(PrinterPaperChanges, GenericDriverWarningOnlyWithPixelPathColour) {
  // The type text is matched without regard to case, and "AirPrint" counts like "IPP Everywhere".
  // The fourth row repeats the first with the colour flag off, which alone silences the warning.
  const struct {
    bool pixelPathColor;
    const char* type;
    bool warns;
  } cases[] = {
      {true, "Office Jet - IPP Everywhere", true},
      {true, "HP LaserJet, driverless, ipp everywhere 2.0", true},
      {true, "AirPrint Epson ET-8550", true},
      {false, "Office Jet - IPP Everywhere", false},
      {true, "Epson Stylus Photo R2400 - CUPS+Gutenprint v5.3.4", false},
  };
  for (const auto& c : cases) {
    const auto warning = PrinterPaperChanges::genericDriverWarning(c.pixelPathColor, "Office", c.type);
    EXPECT_EQ(warning.has_value(), c.warns) << c.type;
  }
  const auto warning = PrinterPaperChanges::genericDriverWarning(true, "Office", "Office Jet - IPP Everywhere");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->message, "This queue uses the driverless IPP Everywhere driver");
  EXPECT_EQ(warning->informative,
            "\u201cOffice\u201d (Office Jet - IPP Everywhere) exposes almost no media or quality controls and can "
            "double-profile color-managed output.\n\nFor accurate prints, install the manufacturer's driver from "
            "their website, then add the printer again choosing the manufacturer software instead of the driverless "
            "IPP Everywhere driver.");
}

TEST(SheetColorOptions, ModeItemsIntentsAndTheMirrorOfEachSide) {
  using SheetColorOptions::colorModeChoice;
  // The menu tag asks for the picker here; the rows below pass tag 0 and are decided by index and
  // path.
  EXPECT_TRUE(colorModeChoice(7, SheetLayoutMenus::searchAllProfilesTag, std::nullopt).opensPicker);
  // Indexes 0 to 2 are fixed modes. Index 5 carries a path and becomes app-managed colour, while
  // index 6 has none and falls back to gray gamma 2.2.
  const struct {
    int index;
    std::optional<std::string> path;
    PixelColorMode mode;
  } cases[] = {
      {0, std::nullopt, PixelColorMode::grayGamma22},
      {1, std::nullopt, PixelColorMode::printerManagedRGB},
      {2, std::nullopt, PixelColorMode::unmanagedDeviceRGB},
      {6, std::nullopt, PixelColorMode::grayGamma22},
      {5, "/icc/a.icc", PixelColorMode::appManagedRGB},
  };
  for (const auto& c : cases) {
    SheetLayout layout;
    // Starting from a known path lets the check below tell a kept path from a cleared or replaced
    // one.
    layout.colorProfilePath = "/icc/old.icc";
    SheetColorOptions::apply(colorModeChoice(c.index, 0, c.path), layout);
    EXPECT_EQ(layout.pixelColorMode, c.mode) << c.index;
    // Other modes keep the old path, unused.
    EXPECT_EQ(layout.colorProfilePath, c.path.value_or("/icc/old.icc")) << c.index;
  }

  EXPECT_EQ(SheetColorOptions::intentAt(0), SorvaneRenderingIntent::relativeColorimetric);
  EXPECT_EQ(SheetColorOptions::intentAt(3), SorvaneRenderingIntent::absoluteColorimetric);
  // Intents exist for 0 to 3; an index on either side of that range gives none.
  EXPECT_FALSE(SheetColorOptions::intentAt(4));
  EXPECT_FALSE(SheetColorOptions::intentAt(-1));

  SheetLayout layout;
  layout.outputMode = SheetOutputMode::negativeFilm;
  // Set to true first, so that a negative's mirror change reaching the positive field would show.
  layout.mirrorPositive = true;
  SheetColorOptions::setMirror(layout, false);
  EXPECT_EQ(SheetColorOptions::mirrorDefaultsKey(layout), "SheetLayoutMirrorNegatives");
  EXPECT_FALSE(layout.mirrorDefault);
  EXPECT_TRUE(layout.mirrorPositive);
  // Both positive modes share one field and one defaults key. The negative's field stays false
  // throughout, even when the positive side is switched on.
  for (auto mode : {SheetOutputMode::qtrPositive, SheetOutputMode::positivePrint}) {
    layout.outputMode = mode;
    SheetColorOptions::setMirror(layout, false);
    EXPECT_EQ(SheetColorOptions::mirrorDefaultsKey(layout), "SheetLayoutMirrorPositives");
    EXPECT_FALSE(layout.mirrorPositive);
    EXPECT_FALSE(layout.mirrorDefault);
    SheetColorOptions::setMirror(layout, true);
    EXPECT_TRUE(layout.mirrorPositive);
    EXPECT_FALSE(layout.mirrorDefault);
    layout.mirrorPositive = false;
  }
}

TEST(PrinterPaperChanges, TurningThePageTurnsPaperAndPrintableArea) {
  platform::PrintInfo info;  // no printer: the area is turned as it is
  info.paperSize = {612, 792};
  // The bounds are x, y, width and height from the lower left, so the right margin is 612 - 18 -
  // 576 = 18 and the top is 792 - 36 - 720 = 36.
  info.imageablePageBounds = {18, 36, 576, 720};  // margins l 18, b 36, r 18, t 36
  PrinterPaperChanges::setOrientation(info, platform::PrintOrientation::landscape);
  EXPECT_EQ(info.orientation, platform::PrintOrientation::landscape);
  EXPECT_EQ(info.paperSize, (platform::PrintSize{792, 612}));
  EXPECT_EQ(info.imageablePageBounds, (platform::PrintRect{36, 18, 720, 576}));
  // Asking for the current orientation must change nothing; a second swap would give 612 by 792
  // again.
  PrinterPaperChanges::setOrientation(info, platform::PrintOrientation::landscape);  // already
  EXPECT_EQ(info.paperSize, (platform::PrintSize{792, 612}));
  PrinterPaperChanges::setOrientation(info, platform::PrintOrientation::portrait);
  EXPECT_EQ(info.paperSize, (platform::PrintSize{612, 792}));
  EXPECT_EQ(info.imageablePageBounds, (platform::PrintRect{18, 36, 576, 720}));

  // Uneven margins land on the sides a quarter turn takes them to.
  info.imageablePageBounds = {10, 20, 590, 760};  // l 10, b 20, r 12, t 12
  PrinterPaperChanges::setOrientation(info, platform::PrintOrientation::landscape);
  // The old top margin becomes the left, left becomes bottom, bottom becomes right and right
  // becomes top. The new right margin is 792 - 12 - 760 = 20, the old bottom.
  EXPECT_EQ(info.imageablePageBounds, (platform::PrintRect{12, 10, 760, 590}));
  PrinterPaperChanges::setOrientation(info, platform::PrintOrientation::portrait);
  // Going back must turn the opposite way. Another turn in the same direction would put the
  // 12-point top margin on the left instead of restoring 10.
  EXPECT_EQ(info.imageablePageBounds, (platform::PrintRect{10, 20, 590, 760}));
}
