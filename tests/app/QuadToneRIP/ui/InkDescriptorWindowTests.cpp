#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace app {
namespace {

using platform::TestHarness;

TEST(InkDescriptorWindow, ShowsADescriptorAndRunsQuadinstall) {
  testsupport::CupsRig rig;
  rig.addFileQueue("EpsonP800", "velinor-keep.ppd");
  rig.addFileQueue("QuadP800", "velinor-keep.ppd");
  rig.addFileQueue("quadP900", "velinor-keep.ppd");
  testsupport::QuadToneRIPFixtureTree tree;
  platform::ScriptedPresenter presenter;
  std::vector<std::string> opened;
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
  ASSERT_EQ(popup->count(), 2);
  EXPECT_EQ(popup->itemText(1).toStdString(), "quadP900");

  const auto descriptor = testsupport::temporaryHome() / "P800.qidf";
  platform::writeFileAtomically(descriptor, "PRINTER=QuadP800\nGRAY_INK_1=K\n");
  presenter.answerPanel({descriptor});
  controller->findChild<QPushButton*>("openDescriptorFile")->click();
  EXPECT_EQ(controller->findChild<QPlainTextEdit*>("qidfTextView")->toPlainText().toStdString(),
            "PRINTER=QuadP800\nGRAY_INK_1=K\n");
  EXPECT_EQ(presenter.panelsShown().back().title, "Choose an Ink Descriptor File");

  tree.answer("quadinstall", "Installing\n    Curve Warm_1\n    Curve Cool-2\n");
  presenter.answerAlert("OK");
  controller->findChild<QPushButton*>("installQuadCurves")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(tree.calls("quadinstall"), (std::vector<std::vector<std::string>>{{"P800"}}));
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Sucessfully installed the following curves for QuadP800.");
  TestHarness::saveScreenshot(controller.get(), testsupport::temporaryHome() / "ink.png");

  // Without the driver's root the alert offers the download page.
  platform::removeItem(tree.root());
  presenter.answerAlert("Cancel");
  controller->findChild<QPushButton*>("installQuadCurves")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2; }));
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "QuadToneRIP has not been installed");
  EXPECT_TRUE(opened.empty());
  platform::Workspace::resetSeams();
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST(InkDescriptorWindow, InstallsNothingWithoutAQuadToneRIPPrinter) {
  testsupport::CupsRig rig;
  rig.addFileQueue("EpsonP800", "velinor-keep.ppd");
  testsupport::QuadToneRIPFixtureTree tree;
  InkDescriptorReaderViewController controller;
  EXPECT_EQ(controller.findChild<QComboBox*>("printerModelSelection")->count(), 0);
  EXPECT_FALSE(controller.findChild<QPushButton*>("installQuadCurves")->isEnabled());
  EXPECT_FALSE(controller.model().selectedPrinter);
  EXPECT_EQ(controller.model().nonQuadPrinterNames, (std::vector<std::string>{"EpsonP800"}));
}

}  // namespace
}  // namespace app
