/*
 * Opens files in a layout window, and works its profile menu, to check which files become images,
 * which become profiles, and whether a profile lands on the selected images, the whole sheet or
 * nowhere. Each test writes its input files, queues the answers a user would give on a scripted
 * presenter, calls the window's open or menu command, then compares the sheet document and the
 * recorded alerts. Answers must be queued before the call that raises the question. The feature
 * set, default presenters and domain factory are shared by the whole process, so the fixture sets
 * them before creating the window and puts them back or clears them afterwards.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/app/SheetLayout/ProfileMenus.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// A straight three-step ramp with no domain marker. Its rows 0, 0.5 and 1 are expected back as the
// curve 0, 50, 100, and the missing marker is what makes the window ask for a domain.
const char* const lookupTable = "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n";

fs::path writeText(const std::string& name, std::string_view text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  return file;
}

// Fills in just the fields its kind needs: a correction profile has a curve and a type but no
// inks, a quad profile has ink curves but no correction curve. The profile name stays "Warm"
// whatever the file is called, so tests can tell a name taken from the file from one taken from
// the contents.
shared::SorvaneChromeProfile chrome(shared::SorvaneChromeProfile::Kind kind) {
  shared::SorvaneChromeProfile p;
  p.profileName = "Warm";
  p.kind = kind;
  if (kind == shared::SorvaneChromeProfile::Kind::correction) {
    p.correctionCurve = std::vector<double>{0, 40, 100};
    p.correctionCurveType = "positive";
  } else {
    // The inner parentheses matter: they make one channel of 256 entries, each 100, where braces
    // would make a channel of just the two values 256 and 100. The single channel pairs with the
    // single ink below.
    p.quadCurves = std::vector<std::vector<double>>{std::vector<double>(256, 100)};
    p.inkList = std::vector<std::string>{"K"};
  }
  return p;
}

fs::path writeChrome(const fs::path& file, const shared::SorvaneChromeProfile& profile) {
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value. A
  // failed write is reported here and the path is still returned.
  EXPECT_TRUE(shared::SorvaneChromeProfileLibrary::write(profile, file));
  return file;
}

struct LayoutOpeningTest : ::testing::Test {
  platform::ScriptedPresenter presenter;
  std::unique_ptr<SheetLayoutViewController> controller;
  // Copied while the fixture is being constructed, so before SetUp changes a flag; TearDown writes
  // this copy back.
  SorvaneFeatureSet savedFeatures = SorvaneFeatureSet::current();

  // The order counts: presenters, feature flag, domain factory and scene registration are all in
  // place before the window is instantiated.
  void SetUp() override {
    platform::setDefaultPresenters(&presenter, &presenter);
    SorvaneFeatureSet::current().negativeDomain = true;
    installSheetLayoutDomainFactory();
    SheetLayoutViewController::registerScene();
    controller = platform::SceneRegistry::shared().instantiateAs<SheetLayoutViewController>(
        "PrintLayoutScene", "SheetLayoutViewController");
    // A fatal failure here skips the test body but still runs TearDown, which copes with an empty
    // controller.
    ASSERT_TRUE(controller);
    controller->show();
    TestHarness::pump();
  }
  // The window goes first, while the presenter and features it was created with are still in
  // place. The default presenters must be cleared before the fixture dies, since they point at one
  // of its members.
  void TearDown() override {
    controller.reset();
    TestHarness::pump();
    SheetLayoutViewController::domainFactory = nullptr;
    SorvaneFeatureSet::current() = savedFeatures;
    platform::setDefaultPresenters(nullptr, nullptr);
  }

  SheetViewModel& view() { return controller->sheetView()->model(); }
  // A reference to the live document, which changes as files are opened. Tests that compare before
  // and after take a copy by value.
  const SheetDocument& document() { return view().document(); }
  // Placed through the window's own open path; the new image is the anchor.
  UUID addImage(const std::string& name) {
    const std::size_t before = document().images.size();
    EXPECT_TRUE(controller->openFile(sheettest::grayImage(name, 300, 200, 300)));
    // Waits for the anchor as well as the count: a profile opened next goes to the selected image,
    // so returning on the count alone could leave it without a target.
    EXPECT_TRUE(TestHarness::waitUntil([&] {
      return document().images.size() == before + 1 && view().anchorID() == document().images.back().id();
    }));
    return document().images.back().id();
  }
  // Joins title and text as "title: text", the form in which the refusal tests spell out their
  // expected alerts.
  std::vector<std::string> alerts() const {
    std::vector<std::string> out;
    for (const auto& alert : presenter.alertsShown()) out.push_back(alert.messageText + ": " + alert.informativeText);
    return out;
  }
  QMenu* profileMenu() { return sheettest::shownProfileMenu(*controller); }
  void choose(const QString& title) {
    sheettest::chooseInMenu(profileMenu(), title);
    // Carries out pending deleteLater requests now, so a menu that has just closed is not found
    // again by the next profileMenu() call.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

TEST_F(LayoutOpeningTest, ImagesOfAnyLetterCaseGoOntoTheSheet) {
  EXPECT_TRUE(controller->handledExtensions().contains("jpg"));
  EXPECT_TRUE(controller->handledExtensions().contains("vlnc"));
  EXPECT_FALSE(controller->handledExtensions().contains("quad"));
  // The extension is upper case while the handled list holds "jpg", so opening works only if case
  // is ignored.
  const fs::path upper = sheettest::grayImage("Harbour.JPG", 300, 200, 300, 128, platform::ImageFileType::jpeg);
  EXPECT_TRUE(controller->openFile(upper));
  // Placement may finish after openFile returns. The anchor appearing is the sign that the image
  // is on the sheet.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view().anchorID().has_value(); }));
  ASSERT_EQ(document().images.size(), 1u);
  EXPECT_EQ(document().images[0].sourceURL, upper);
  EXPECT_EQ(view().anchorID(), document().images[0].id());
  const auto recent = platform::RecentDocuments::shared().documents();
  EXPECT_NE(std::find(recent.begin(), recent.end(), upper), recent.end());
}

TEST_F(LayoutOpeningTest, ALookupTableAsksForItsDomainOnceAndNeedsAnImage) {
  const fs::path cube = writeText("Pt.cube", lookupTable);

  // No image: asked (and remembered), nothing applied, and the window says so.
  presenter.answerAlert("Applied to the Positive");
  EXPECT_FALSE(controller->openFile(cube));
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Which way was this curve built?");
  EXPECT_EQ(presenter.alertsShown()[0].buttons,
            (std::vector<std::string>{"Applied to the Negative", "Applied to the Positive"}));
  EXPECT_NE(presenter.alertsShown()[0].informativeText.find("“Pt.cube” does not say which image"), std::string::npos);
  EXPECT_NE(controller->statusLabel->text().toStdString().find("Profile not applied: no image is selected"),
            std::string::npos);
  // The answer is kept for this path even though the opening itself failed, which is why the next
  // opening asks nothing.
  EXPECT_EQ(CorrectionDomainMemory::domain(cube), CorrectionDomain::positive);

  // With an image: the remembered answer, no second question.
  const UUID id = addImage("a.tif");
  EXPECT_TRUE(controller->openFile(cube));
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  ASSERT_TRUE(document().images[0].profile);
  EXPECT_EQ(document().images[0].id(), id);
  EXPECT_EQ(document().images[0].profile->name, "Pt");
  // Table outputs become percentages: 0, 0.5 and 1 give 0, 50 and 100.
  EXPECT_EQ(document().images[0].profile->curve, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(document().images[0].profile->curveDomain, CorrectionDomain::positive);
  EXPECT_EQ(document().images[0].profile->sourceURL, cube);

  // A marker wins and is not remembered; closing the question any other way means negative.
  const fs::path marked = writeText("marked.cube", CorrectionDomainMarker::line(CorrectionDomain::negative) + lookupTable);
  EXPECT_TRUE(controller->openFile(marked));
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(document().images[0].profile->curveDomain, CorrectionDomain::negative);
  EXPECT_FALSE(CorrectionDomainMemory::domain(marked));
  presenter.answerAlert("Applied to the Negative");
  EXPECT_TRUE(controller->openFile(writeText("other.cube", lookupTable)));
  EXPECT_EQ(document().images[0].profile->curveDomain, CorrectionDomain::negative);
  EXPECT_TRUE(presenter.unexpected().empty());
}

// Unlike a bare lookup table, this file states its own curve type, so no question is expected even
// when there is no image to take it. Once an image is anchored the same file goes to that image,
// and the sheet default stays unset.
TEST_F(LayoutOpeningTest, ProcessFileWithoutAnImageIsNotApplied) {
  shared::SDNProcessFile process;
  process.correctionCurveType = "Positive";
  process.correctionCurveArray = std::vector<double>{0, 60, 100};
  const fs::path sdn = testsupport::temporaryHome() / "Pd.sdn";
  platform::writeFileAtomically(sdn, process.encode());
  EXPECT_FALSE(controller->openFile(sdn));
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_NE(controller->statusLabel->text().toStdString().find("Profile not applied"), std::string::npos);

  addImage("a.tif");
  EXPECT_TRUE(controller->openFile(sdn));
  ASSERT_TRUE(document().images[0].profile);
  EXPECT_EQ(document().images[0].profile->processKind, ProcessKind::positive);
  EXPECT_FALSE(document().defaultProfile);
}

TEST_F(LayoutOpeningTest, UnreadableProfilesAreRefusedAndChangeNothing) {
  addImage("a.tif");
  const SheetDocument before = document();
  // Each row gives a file name, its contents and the expected alert. The wording follows the
  // extension: .sch and .vlnc have their own messages, the others share the correction curve one.
  // In "huge.sch" the number 1e999 is beyond the range of a double, and in "latin1.cube" the byte
  // E9 followed by "t" is not valid UTF-8.
  const struct {
    const char* name;
    const char* text;
    const char* alert;
  } cases[] = {
      {"bad.sch", "{\"kind\": 3}", "Can't read profile: Could not read a SorvaneChrome profile from that file."},
      {"huge.sch", R"({"profileName":"A","kind":"correction","correctionCurve":[1e999],"softProofLab":[]})",
       "Can't read profile: Could not read a SorvaneChrome profile from that file."},
      {"empty.vlnc", R"({"inkList":["K"],"quad":[],"lab":[]})",
       "Can't read profile: Could not read a quad curve from that .vlnc file."},
      {"bad.sdn", "[]", "Can't read profile: Could not read a correction curve from that file."},
      {"nocurve.cube", "TITLE \"x\"\n", "Can't read profile: Could not read a correction curve from that file."},
      {"latin1.cube", "# \xe9t\xe9\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n",
       "Can't read profile: Could not read a correction curve from that file."},
      {"picture.pdf", "%PDF-1.4", "Can't read profile: Could not read a correction curve from that file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Alerts pile up over the cases, so each case is measured against the count at its own start.
    const std::size_t shown = presenter.alertsShown().size();
    EXPECT_FALSE(controller->openFile(writeText(c.name, c.text)));
    ASSERT_EQ(presenter.alertsShown().size(), shown + 1);  // never the domain question
    EXPECT_EQ(alerts().back(), c.alert);
    EXPECT_EQ(document(), before);
  }

  // A correction profile without a curve.
  auto empty = chrome(shared::SorvaneChromeProfile::Kind::correction);
  // This file can be read, so the refusal is "Can't use" rather than "Can't read". The queued
  // "Whole Sheet" answers the question of where the profile should go.
  empty.correctionCurve.reset();
  presenter.answerAlert("Whole Sheet");
  EXPECT_FALSE(controller->openFile(writeChrome(testsupport::temporaryHome() / "empty.sch", empty)));
  EXPECT_EQ(alerts().back(), "Can't use profile: This SorvaneChrome profile has no correction curve.");
  EXPECT_EQ(document(), before);
}

TEST_F(LayoutOpeningTest, ACorrectionProfileGoesToTheImageOrTheWholeSheet) {
  const fs::path sch =
      writeChrome(testsupport::temporaryHome() / "Warm Tone.sch", chrome(shared::SorvaneChromeProfile::Kind::correction));
  const UUID first = addImage("a.tif");
  const UUID second = addImage("b.tif");
  addImage("c.tif");
  // The third image is left out of the selection on purpose, to show that "This Image" reaches the
  // selected images and no others.
  view().setSelection({first, second}, second);
  // Starts from a different output mode, so that the switch to negative film checked below is a
  // real change.
  controller->applyOutputMode(SheetOutputMode::qtrPositive);
  presenter.answerAlert("This Image");
  EXPECT_TRUE(controller->openFile(sch));
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  const auto question = presenter.alertsShown().back();
  EXPECT_EQ(question.messageText, "Apply Correction Profile");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"This Image", "Whole Sheet", "Cancel"}));
  EXPECT_EQ(question.informativeText,
            "Apply “Warm Tone” to this image only, or as the sheet-wide default? Images with their own profiles keep "
            "them — the soft proof and print follow each image's profile.");
  EXPECT_EQ(document().layout.outputMode, SheetOutputMode::negativeFilm);  // switched first
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(document().images[i].profile);  // the whole selection
    EXPECT_EQ(document().images[i].profile->name, "Warm Tone");
    EXPECT_EQ(document().images[i].profile->processKind, ProcessKind::positive);
  }
  EXPECT_FALSE(document().images[2].profile);
  EXPECT_FALSE(document().defaultProfile);

  const SheetDocument before = document();
  presenter.answerAlert("Cancel");
  EXPECT_FALSE(controller->openFile(sch));
  EXPECT_EQ(document(), before);

  presenter.answerAlert("Whole Sheet");
  EXPECT_TRUE(controller->openFile(sch));
  // The default is stored on the sheet, not copied to the images: the third image still has no
  // profile of its own.
  ASSERT_TRUE(document().defaultProfile);
  EXPECT_EQ(document().defaultProfile->name, "Warm Tone");
  EXPECT_EQ(document().defaultProcessKind, ProcessKind::positive);
  EXPECT_FALSE(document().images[2].profile);

  // Nothing anchored: "This Image" also sets the sheet default.
  auto cool = chrome(shared::SorvaneChromeProfile::Kind::correction);
  // The opposite type to the default already set, so the process kind checked below can't be left
  // over from "Warm Tone".
  cool.correctionCurveType = "negative";
  const fs::path coolFile = writeChrome(testsupport::temporaryHome() / "Cool.sch", cool);
  view().setSelection({}, std::nullopt);
  presenter.answerAlert("This Image");
  EXPECT_TRUE(controller->openFile(coolFile));
  EXPECT_EQ(document().defaultProfile->name, "Cool");
  EXPECT_EQ(document().defaultProcessKind, ProcessKind::negative);
  EXPECT_EQ(document().images[0].profile->name, "Warm Tone");
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(LayoutOpeningTest, QuadProfilesAndInkComponentsGoToTheRIPInstallation) {
  addImage("a.tif");
  const SheetDocument before = document();
  std::string quad;
  // Builds 256 comma-separated values rising by 200, from 0 to 51000; the comma goes before every
  // value but the first.
  for (int i = 0; i < 256; ++i) quad += (i ? "," : "") + std::to_string(i * 200);
  const fs::path vlnc = writeText("K7.vlnc", R"({"inkList":["K"],"quad":[[)" + quad + R"(]],"lab":[[90,0,0]]})");
  const fs::path sch = writeChrome(testsupport::temporaryHome() / "K7.sch", chrome(shared::SorvaneChromeProfile::Kind::quad));
  for (const fs::path& file : {vlnc, sch}) {
    SCOPED_TRACE(file.filename().string());
    const std::size_t shown = presenter.alertsShown().size();
    EXPECT_TRUE(controller->openFile(file));
    // The installation reports its own outcome; the reading never complains.
    for (std::size_t i = shown; i < presenter.alertsShown().size(); ++i)
      EXPECT_NE(presenter.alertsShown()[i].messageText, "Can't read profile");
    // Compares the images alone, not the whole document: a quad profile must not end up as an
    // image's profile.
    EXPECT_EQ(document().images, before.images);
  }
}

TEST_F(LayoutOpeningTest, WithoutTheDriverIntegrationNothingTakesAProfile) {
  controller.reset();
  // The factory exists but hands back an empty pointer, so the window has no integration at all.
  // The first window is destroyed beforehand because it was created with the normal factory.
  SheetLayoutViewController::domainFactory = [](SheetLayoutViewController&) {
    return std::shared_ptr<SheetLayoutDomainIntegrating>();
  };
  controller = platform::SceneRegistry::shared().instantiateAs<SheetLayoutViewController>(
      "PrintLayoutScene", "SheetLayoutViewController");
  addImage("a.tif");
  EXPECT_FALSE(controller->openFile(writeText("Pt.cube", lookupTable)));
  // Neither the domain question nor an error appears, although an image is anchored and the table
  // is readable.
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_FALSE(document().images[0].profile);
  controller->perform("assignProfile:");
  EXPECT_FALSE(profileMenu());
}

TEST_F(LayoutOpeningTest, TheProfileMenuAssignsFromTheLibraryAFileOrNothing) {
  const auto library = shared::SorvaneChromeProfileLibrary::profilesFolder();
  ASSERT_TRUE(library);
  writeChrome(*library / "Ilford.sch", chrome(shared::SorvaneChromeProfile::Kind::correction));
  writeChrome(*library / "K7.sch", chrome(shared::SorvaneChromeProfile::Kind::quad));
  const UUID first = addImage("a.tif");
  const UUID second = addImage("b.tif");

  // Nothing anchored: no menu.
  view().setSelection({}, std::nullopt);
  controller->perform("assignProfile:");
  EXPECT_FALSE(profileMenu());

  view().setSelection({first}, first);
  controller->perform("assignProfile:");
  ASSERT_TRUE(profileMenu());
  std::vector<std::string> titles;
  for (QAction* action : profileMenu()->actions())
    titles.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  // Library entries are titled by file name, not by the "Warm" stored inside, and quad profiles
  // are marked as such.
  EXPECT_EQ(titles, (std::vector<std::string>{"Profile Library", "Ilford", "K7 — QTR quad", "-",
                                              "Choose Profile (.sch / .cube / .sdn / .vlnc)…", "Manage Library…", "-",
                                              "No Correction", "Use Sheet Default"}));
  // The last entry, "Use Sheet Default", is ticked because the image has no profile of its own
  // yet.
  EXPECT_TRUE(profileMenu()->actions().back()->isChecked());
  const auto screenshot = testsupport::temporaryHome() / "layout-profile-menu.png";
  EXPECT_TRUE(TestHarness::saveScreenshot(profileMenu(), screenshot));
  // Setting this variable to an existing folder keeps a copy of the picture outside the temporary
  // home.
  if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    fs::copy_file(screenshot, fs::path(folder) / screenshot.filename(), fs::copy_options::overwrite_existing);

  // This title is not among the top-level entries listed above; the profile it applies is
  // "Ilford".
  choose("Apply to This Image");
  ASSERT_TRUE(document().images[0].profile);
  EXPECT_EQ(document().images[0].profile->name, "Ilford");
  EXPECT_FALSE(document().images[1].profile);

  controller->perform("assignProfile:");
  choose("Apply to Whole Sheet");
  ASSERT_TRUE(document().defaultProfile);
  EXPECT_EQ(document().defaultProfile->name, "Ilford");

  controller->perform("assignProfile:");
  choose("No Correction");
  ASSERT_TRUE(document().images[0].profile);
  // "No Correction" is a profile in its own right, named "None" with an empty curve. It differs
  // from having no profile, which would let the sheet default set just above apply.
  EXPECT_EQ(document().images[0].profile->name, "None");
  EXPECT_TRUE(document().images[0].profile->curve.empty());

  // A file for the target image: it alone becomes selected.
  view().setSelection({first, second}, first);
  controller->perform("assignProfile:");
  // The marker settles the domain, so the only thing the script has to answer is the file panel.
  const fs::path cube = writeText("Chosen.cube", CorrectionDomainMarker::line(CorrectionDomain::negative) + lookupTable);
  presenter.answerPanel({cube});
  choose("Choose Profile (.sch / .cube / .sdn / .vlnc)…");
  ASSERT_FALSE(presenter.panelsShown().empty());
  const auto panel = presenter.panelsShown().back();
  EXPECT_EQ(panel.title, "Choose a profile (.sch, .cube, .sdn, .vlnc)");
  EXPECT_EQ(panel.allowedTypes, (std::vector<std::string>{"sch", "cube", "sdn", "vlnc"}));
  EXPECT_FALSE(panel.allowsMultipleSelection);
  EXPECT_EQ(panel.startFolder, profilesFolderURL());
  EXPECT_EQ(view().selectedIDs(), (std::set<UUID>{first}));
  EXPECT_EQ(document().images[0].profile->name, "Chosen");
  EXPECT_FALSE(document().images[1].profile);
  const auto recent = platform::RecentDocuments::shared().documents();
  EXPECT_NE(std::find(recent.begin(), recent.end(), cube), recent.end());

  // "Use Sheet Default" on a multiple selection clears every selected image.
  view().setSelection({first, second}, first);
  controller->perform("assignProfile:");
  choose("No Correction");
  // Shows that the second image really had a profile, so finding it cleared below means something.
  EXPECT_TRUE(document().images[1].profile);
  controller->perform("assignProfile:");
  choose("Use Sheet Default");
  EXPECT_FALSE(document().images[0].profile);
  EXPECT_FALSE(document().images[1].profile);
  EXPECT_TRUE(presenter.unexpected().empty());
}
