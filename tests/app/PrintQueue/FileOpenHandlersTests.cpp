/*
 * Opens files from outside in the print layout window: images join the sheet, and profile files go
 * to an image or become the sheet's default. The fixture installs a scripted presenter for alerts
 * and registers the window's scene, which printLayout needs before it can open a window. The tests
 * call the handlers directly or through FileOpenDestination's routing and then read the sheet
 * view's model, waiting where images may arrive after the call has returned.
 */
#include "VelinorApp/Shell/ui/FileOpenHandlers.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "VelinorApp/Shell/FileOpenDestination.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// Walks Qt's top-level widgets and asks each visible scene window for its controller, so hidden
// windows do not count. The pointers are not owned and dangle once their window is deleted.
std::vector<SheetLayoutViewController*> layoutWindows() {
  std::vector<SheetLayoutViewController*> out;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top); window && window->isVisible())
      if (auto* layout = window->controllerAs<SheetLayoutViewController>()) out.push_back(layout);
  return out;
}

struct FileOpenHandlersTest : ::testing::Test {
  // Installed by address as both default presenters, so TearDown has to reset those to null before
  // this member is destroyed.
  platform::ScriptedPresenter presenter;
  void SetUp() override {
    platform::setDefaultPresenters(&presenter, &presenter);
    // The recent documents are shared by the whole process, so entries left by another test would
    // upset the comparisons.
    platform::RecentDocuments::shared().clear();
    installSheetLayoutDomainFactory();
    SheetLayoutViewController::registerScene();
  }
  void TearDown() override {
    // The windows are collected before any is deleted. Should deleting one take another with it,
    // its QPointer turns null, and deleting null does nothing.
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
    // A test may have replaced the scene's registration, as the first one below does, so the real
    // one is put back.
    SheetLayoutViewController::registerScene();
    SheetLayoutViewController::domainFactory = nullptr;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
};

}  // namespace

TEST_F(FileOpenHandlersTest, PrintLayoutUsesTheOneWindowOrAnswersFalse) {
  const fs::path first = sheettest::grayImage("a.tif", 300, 200, 300);
  const fs::path second = sheettest::grayImage("b.tif", 300, 200, 300);

  // Registers the scene's name with null in place of what makes its window. printLayout then has
  // to answer false without opening a window or showing an alert.
  platform::SceneRegistry::shared().registerScene(SheetLayoutViewController::sceneName,
                                                  SheetLayoutViewController::controllerIdentifier, nullptr);
  EXPECT_FALSE(FileOpenHandlers::printLayout(first));
  EXPECT_TRUE(layoutWindows().empty());
  EXPECT_TRUE(presenter.alertsShown().empty());

  SheetLayoutViewController::registerScene();
  EXPECT_TRUE(FileOpenHandlers::printLayout(first));
  ASSERT_EQ(layoutWindows().size(), 1u);
  SheetLayoutViewController* layout = layoutWindows().front();
  QApplication::setActiveWindow(nullptr);  // the file manager is in front
  // No window is active now, yet the open layout window is found and takes the second image; the
  // list would hold two if another had been opened.
  EXPECT_TRUE(FileOpenHandlers::printLayout(second));
  EXPECT_EQ(layoutWindows(), std::vector<SheetLayoutViewController*>{layout});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().document().images.size() == 2; }));
}

TEST_F(FileOpenHandlersTest, AKeyLayoutWindowIsAskedOnceAndAProfileGoesToItsSheet) {
  FileOpenDestination::registerDestination({"Print Layout", ProfileFiles::handledExtensions(), &FileOpenHandlers::printLayout});
  ASSERT_TRUE(FileOpenHandlers::printLayout(sheettest::grayImage("a.tif", 300, 200, 300)));
  SheetLayoutViewController* layout = layoutWindows().front();
  auto& view = layout->sheetView()->model();
  // The checks below read the first image, so it has to be on the sheet before any profile is
  // routed.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view.anchorID().has_value(); }));
  QApplication::setActiveWindow(layout->window());
  // Activation goes through the event loop, and routing must not start until Qt reports this
  // window as active.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == layout->window(); }));

  platform::RecentDocuments::shared().clear();
  // Refused by the key window, then not offered to it again by its destination.
  const fs::path bad = testsupport::temporaryHome() / "bad.sch";
  platform::writeFileAtomically(bad, std::string_view("{"));
  // The answer has to be scripted before the call that raises the alert. A second alert would mean
  // that the file was offered to the window twice.
  presenter.answerAlert("OK");
  EXPECT_FALSE(FileOpenDestination::route(bad, AppDelegate::routingEnvironment()));
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_TRUE(platform::RecentDocuments::shared().documents().empty());

  const fs::path cube = testsupport::temporaryHome() / "Pt.cube";
  // The smallest useful table: two rows, 0 and 1, which leave values unchanged. It holds no title,
  // and the profile is named Pt after the file.
  platform::writeFileAtomically(cube, std::string_view("# VLN-DOMAIN: negative\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
  EXPECT_TRUE(FileOpenDestination::route(cube, AppDelegate::routingEnvironment()));
  ASSERT_TRUE(view.document().images[0].profile);
  EXPECT_EQ(view.document().images[0].profile->name, "Pt");
  EXPECT_EQ(platform::RecentDocuments::shared().documents(), std::vector<fs::path>{cube});

  // The profile library's "Use in Print Layout" makes a correction the sheet default.
  shared::SorvaneChromeProfile profile;
  profile.profileName = "Warm";
  profile.correctionCurve = std::vector<double>{0, 100};
  const fs::path sch = testsupport::temporaryHome() / "Warm.sch";
  ASSERT_TRUE(shared::SorvaneChromeProfileLibrary::write(profile, sch));
  presenter.answerAlert("This Image");
  FileOpenHandlers::useInPrintLayout(sch);
  // The sheet default becomes Warm while the first image keeps Pt from the cube file, so a new
  // default does not replace an image's own profile.
  ASSERT_TRUE(view.document().defaultProfile);
  EXPECT_EQ(view.document().defaultProfile->name, "Warm");
  EXPECT_EQ(view.document().images[0].profile->name, "Pt");
  EXPECT_EQ(presenter.unexpected(), std::vector<std::string>{});
}
