// Edit Image from a placed image's Edit button in the Print Layout, values
// typed into its fields with Return, and Edit ▸ Undo and Redo of the editor
// window.
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/PrintQueue/ui/ImageSelectionTableViewRowViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace app {
namespace {

using platform::TestHarness;

// The test is one long session in which each stage starts from the state the stage before it left.
// After the main changes it compares the text in the fields and the values in the sheet's
// document, so a step that updated only one of the two would fail.
TEST(EditImageUndo, ThreeTypedEditsAreThreeStepsUndoneAndRedoneInTurn) {
  platform::ScriptedPresenter presenter;
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  ImageEditorViewController::registerScene();
  SheetLayoutViewController::registerScene();
  AppDelegate::applicationDidFinishLaunching();
  auto* main = new MainWindow();
  main->show();
  TestHarness::menuAction(main->menuBar(), {"Window", "Print Layout\u2026"})->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto& sheet = layout->sheetView()->model();
  sheet.addImages({sheettest::grayImage("edited.tif", 80, 60, 300)}, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return sheet.anchorImage() != nullptr; }));
  // Set before the editor opens, so its fields start from these numbers. The three starting and
  // three typed values are all different, so a value that lands in the wrong field shows up.
  sheet.mutateDocument([](SheetDocument& d) {
    d.images[0].edits.shadows = 0.20;
    d.images[0].edits.brightness = 0.10;
    d.images[0].edits.contrast = 1.20;
  });
  // Looked up afresh on each poll, since the row may not exist yet. The wait also asks for an
  // enabled button because click() does nothing on a disabled one.
  QPushButton* edit = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    const auto rows = layout->findChildren<ImageSelectionTableViewRowViewController*>();
    edit = rows.empty() ? nullptr : rows.front()->editButton();
    return edit && edit->isVisible() && edit->isEnabled();
  }));
  edit->click();
  ImageEditorViewController* editor = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return (editor = platform::WindowLauncher::openWindowOf<ImageEditorViewController>()) != nullptr; }));
  auto* window = platform::SceneWindow::containing(editor);
  // A widget gets keyboard focus only in the active window, so the hasFocus() waits below depend
  // on this.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; }));

  // The name is both the object name used for the lookup and the label in failure messages.
  struct Field {
    const char* name;
    QString before, typed;
  };
  const Field fields[] = {{"shadowSliderTextField", "0.20", "0.30"},
                          {"brightnessSliderTextField", "0.10", "0.02"},
                          {"contrastSliderTextField", "1.20", "1.10"}};
  auto field = [&](const Field& f) { return editor->findChild<QLineEdit*>(f.name); };
  for (const auto& f : fields) {
    ASSERT_NE(field(f), nullptr) << f.name;
    EXPECT_EQ(field(f)->text(), f.before) << f.name;
    field(f)->setFocus();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return field(f)->hasFocus(); }));
    // Selects the old text so the typed value replaces it; otherwise "0.30" would be inserted into
    // "0.20".
    QTest::keyClick(field(f), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field(f), f.typed);
    QTest::keyClick(field(f), Qt::Key_Return);
    TestHarness::pump();  // the user's next key comes in a later turn
  }
  // The focus stays in the last field, as Return leaves it.
  ASSERT_TRUE(field(fields[2])->hasFocus());
  auto shown = [&] {
    QStringList texts;
    for (const auto& f : fields) texts << field(f)->text();
    return texts;
  };
  // Same order as the fields array. The doubles are compared exactly, so "0.02" has to reach the
  // document as 0.02 with no rounding error.
  auto onSheet = [&] {
    const auto& e = sheet.document().images[0].edits;
    return std::vector<double>{e.shadows, e.brightness, e.contrast};
  };
  ASSERT_EQ(shown(), (QStringList{"0.30", "0.02", "1.10"}));
  EXPECT_EQ(onSheet(), (std::vector<double>{0.30, 0.02, 1.10}));

  // Each Undo puts one value back, the last typed first, on the sheet too.
  const QStringList afterUndo[] = {{"0.30", "0.02", "1.20"}, {"0.30", "0.10", "1.20"}, {"0.20", "0.10", "1.20"}};
  for (const auto& expected : afterUndo) {
    // The focus is still in a text field here, yet the menu must offer the editor's named step and
    // not the field's own typing.
    QAction* undo = TestHarness::menuAction(window->menuBar(), {"Edit", "Undo Adjust Image"});
    ASSERT_NE(undo, nullptr) << expected.join(" ").toStdString();
    ASSERT_TRUE(undo->isEnabled()) << expected.join(" ").toStdString();
    undo->trigger();
    EXPECT_EQ(shown(), expected);
  }
  EXPECT_EQ(onSheet(), (std::vector<double>{0.20, 0.10, 1.20}));
  // With no steps left the item loses its action name and is disabled.
  QAction* none = TestHarness::menuAction(window->menuBar(), {"Edit", "Undo"});
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->isEnabled());

  // Redo brings them back in the order typed; Ctrl+Shift+Z is Redo too.
  const QStringList afterRedo[] = {{"0.30", "0.10", "1.20"}, {"0.30", "0.02", "1.20"}};
  for (const auto& expected : afterRedo) {
    QAction* redo = TestHarness::menuAction(window->menuBar(), {"Edit", "Redo Adjust Image"});
    ASSERT_NE(redo, nullptr) << expected.join(" ").toStdString();
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(shown(), expected);
  }
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(shown(), (QStringList{"0.30", "0.02", "1.10"}));
  EXPECT_EQ(onSheet(), (std::vector<double>{0.30, 0.02, 1.10}));

  // Typing not yet committed is the field's own to undo.
  QTest::keyClick(field(fields[0]), Qt::Key_End);
  field(fields[0])->setFocus();
  // Appended without Return, so "0.30" becomes "0.305" in the field while the sheet keeps 0.30.
  QTest::keyClicks(field(fields[0]), "5");
  EXPECT_EQ(field(fields[0])->text(), "0.305");
  QAction* typing = TestHarness::menuAction(window->menuBar(), {"Edit", "Undo"});
  ASSERT_NE(typing, nullptr);
  ASSERT_TRUE(typing->isEnabled());
  // Takes back only the "5". Had it undone an editor step instead, the sheet comparison below
  // would fail.
  typing->trigger();
  EXPECT_EQ(field(fields[0])->text(), "0.30");
  EXPECT_EQ(onSheet(), (std::vector<double>{0.30, 0.02, 1.10}));

  // The layout keeps its one step for the editor's changes.
  auto* layoutWindow = platform::SceneWindow::containing(layout);
  EXPECT_NE(TestHarness::menuAction(layoutWindow->menuBar(), {"Edit", "Undo Edit Image"}), nullptr);

  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  // Deleting one window may destroy another in the list. QPointer then turns null, and deleting
  // null does nothing.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(top);
  for (const auto& w : windows) delete w.data();
  // The registry is shared by the whole process, so scenes left in it would carry over into later
  // tests.
  platform::SceneRegistry::shared().removeAll();
}

}  // namespace
}  // namespace app
