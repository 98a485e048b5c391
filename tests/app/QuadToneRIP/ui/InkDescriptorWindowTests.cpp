/*
 * Drives the ink descriptor window through its widgets, with queues from a CUPS rig and a driver
 * tree whose tools give scripted answers. The window asks its questions through a scripted
 * presenter, so a test lines up each answer before the click that needs it. Pages that would open
 * in a browser are caught by the Workspace seams and kept in a list. An install is followed by
 * waiting for its alert, which may come after the click has returned. The seams point at local
 * lists and must be reset before those lists go away.
 */
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace app {
namespace {

using platform::TestHarness;

// The queue names cover the filter of the printer list: the name must begin with "Quad", in either
// case, and EpsonP800 is left out.
TEST(InkDescriptorWindow, ShowsADescriptorAndRunsQuadinstall) {
  testsupport::CupsRig rig;
  rig.addFileQueue("EpsonP800", "velinor-keep.ppd");
  rig.addFileQueue("QuadP800", "velinor-keep.ppd");
  rig.addFileQueue("quadP900", "velinor-keep.ppd");
  testsupport::QuadToneRIPFixtureTree tree;
  platform::ScriptedPresenter presenter;
  std::vector<std::string> opened;
  // The second function notes the program with its last argument instead of starting it, so no
  // browser opens and the end of the test can show that nothing was asked for.
  platform::Workspace::setSeams({[](const std::vector<std::string>&) { return true; },
                                 [&](const std::string& program, const std::vector<std::string>& arguments) {
                                   opened.push_back(program + " " + (arguments.empty() ? "" : arguments.back()));
                                   return true;
                                 }});

  InkDescriptorReaderViewController::registerScene();
  auto controller = platform::SceneRegistry::shared().instantiateAs<InkDescriptorReaderViewController>(
      "InkDescriptorReaderScene", "InkDescriptorReaderViewController");
  ASSERT_TRUE(controller);
  controller->setPresenters(&presenter, &presenter);
  controller->show();
  auto* popup = controller->findChild<QComboBox*>("printerModelSelection");
  // Three queues less EpsonP800 leaves two. The lower-case quadP900 is one of them.
  ASSERT_EQ(popup->count(), 2);
  EXPECT_EQ(popup->itemText(1).toStdString(), "quadP900");

  const auto descriptor = testsupport::temporaryHome() / "P800.qidf";
  platform::writeFileAtomically(descriptor, "PRINTER=QuadP800\nGRAY_INK_1=K\n");
  presenter.answerPanel({descriptor});
  controller->findChild<QPushButton*>("openDescriptorFile")->click();
  // The text must appear as it is in the file, with its last newline.
  EXPECT_EQ(controller->findChild<QPlainTextEdit*>("qidfTextView")->toPlainText().toStdString(),
            "PRINTER=QuadP800\nGRAY_INK_1=K\n");
  EXPECT_EQ(presenter.panelsShown().back().title, "Choose an Ink Descriptor File");

  tree.answer("quadinstall", "Installing\n    Curve Warm_1\n    Curve Cool-2\n");
  presenter.answerAlert("OK");
  controller->findChild<QPushButton*>("installQuadCurves")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }, std::chrono::seconds(20)));
  // quadinstall is given the model, not the queue: "QuadP800" loses its "Quad" and "P800" is
  // passed.
  EXPECT_EQ(tree.calls("quadinstall"), (std::vector<std::vector<std::string>>{{"P800"}}));
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Sucessfully installed the following curves for QuadP800.");
  TestHarness::saveScreenshot(controller.get(), testsupport::temporaryHome() / "ink.png");

  // Without the driver's root the alert offers the download page.
  platform::removeItem(tree.root());
  presenter.answerAlert("Cancel");
  controller->findChild<QPushButton*>("installQuadCurves")->click();
  // The window was opened while the driver was there, so this alert shows that the driver is
  // looked for again at the press. The count is 2 because the alert of the first install is still
  // in the list.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2; }));
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "QuadToneRIP has not been installed");
  EXPECT_TRUE(opened.empty());
  platform::Workspace::resetSeams();
  EXPECT_TRUE(presenter.unexpected().empty());
}

// With no QuadToneRIP queue the window says why nothing can be installed,
// and Install answers in order: first whether QuadToneRIP is there (with its
// download page), then that there is no printer to install for. quadinstall
// never runs.
TEST(InkDescriptorWindow, WithoutAQuadToneRIPPrinterTheWindowSaysWhyAndInstallAnswers) {
  testsupport::CupsRig rig;
  // One queue does exist, so the empty list below comes from the name filter and not from a server
  // without queues.
  rig.addFileQueue("EpsonP800", "velinor-keep.ppd");
  // The note is compared by its beginning, since the folder named after it differs from round to
  // round. With the driver missing, the same alert is answered both ways, because OK must open the
  // page and Cancel must not.
  const struct {
    bool driverThere;
    const char* note;
    const char* alert;
    const char* answer;
    bool opensDownloadPage;
  } cases[] = {
      {false, "QuadToneRIP is not installed: its folder ", "QuadToneRIP has not been installed", "OK", true},
      {false, "QuadToneRIP is not installed: its folder ", "QuadToneRIP has not been installed", "Cancel", false},
      {true, "No QuadToneRIP printer. Only print queues whose names begin with \u201cQuad\u201d",
       "There is no QuadToneRIP printer to install curves for.", "OK", false},
  };
  InkDescriptorReaderViewController::registerScene();
  // Names under .invalid are reserved and do not resolve, so even a request that slipped past the
  // seam would reach no site.
  InkDescriptorReaderViewController::setDownloadPage("https://qtr.invalid/downloads");
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alert) + " / " + c.answer);
    // Each round has its own folder, 1/QTR to 3/QTR, so a tree deleted in one round cannot affect
    // the next.
    testsupport::QuadToneRIPFixtureTree tree(testsupport::temporaryHome() / std::to_string(++round) / "QTR");
    if (!c.driverThere) platform::removeItem(tree.root());
    platform::ScriptedPresenter presenter;
    std::vector<std::string> opened;
    platform::Workspace::setSeams({[](const std::vector<std::string>&) { return true; },
                                   [&](const std::string&, const std::vector<std::string>& arguments) {
                                     opened.push_back(arguments.empty() ? "" : arguments.back());
                                     return true;
                                   }});
    auto controller = platform::SceneRegistry::shared().instantiateAs<InkDescriptorReaderViewController>(
        "InkDescriptorReaderScene", "InkDescriptorReaderViewController");
    ASSERT_TRUE(controller);
    controller->setPresenters(&presenter, &presenter);
    controller->resize(600, 480);
    controller->show();
    // Pending events are handled first, so that the window is laid out before the note's
    // visibility and the screenshot are taken.
    TestHarness::pump();
    auto* popup = controller->findChild<QComboBox*>("printerModelSelection");
    EXPECT_EQ(popup->count(), 0);
    EXPECT_EQ(popup->placeholderText(), "No QuadToneRIP printer");
    auto* note = controller->findChild<QLabel*>("unavailableNote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QString::fromUtf8(c.note))) << note->text().toStdString();
    auto* install = controller->findChild<QPushButton*>("installQuadCurves");
    // Install stays enabled with nothing to install for, because pressing it is how the user gets
    // the explanation and the download offer.
    EXPECT_TRUE(install->isEnabled());
    TestHarness::saveScreenshot(controller.get(), testsupport::temporaryHome() / "ink-unavailable.png");
    if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
      TestHarness::saveScreenshot(controller.get(), std::filesystem::path(folder) /
                                                        (std::string("ink-unavailable-") +
                                                         (c.driverThere ? "no-printer" : "no-driver") + ".png"));

    presenter.answerAlert(c.answer);
    install->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }));
    EXPECT_EQ(presenter.alertsShown()[0].messageText, c.alert);
    EXPECT_EQ(opened, c.opensDownloadPage ? std::vector<std::string>{"https://qtr.invalid/downloads"}
                                          : std::vector<std::string>{});
    // The record of calls is asked for just where the tree still stands; in the other rounds its
    // root has been deleted.
    if (c.driverThere) {
      EXPECT_TRUE(tree.calls("quadinstall").empty());
    }
    EXPECT_TRUE(install->isEnabled());
    EXPECT_TRUE(presenter.unexpected().empty());
    // The seams refer to this round's list, which ends with the loop body, so they must be reset
    // here and not after the loop.
    platform::Workspace::resetSeams();
  }
  // The page was set through a static function and would otherwise stay in force for later tests
  // in the same process.
  InkDescriptorReaderViewController::setDownloadPage(std::nullopt);
}

}  // namespace
}  // namespace app
