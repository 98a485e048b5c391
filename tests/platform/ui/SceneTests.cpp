/*
 * Checks scene windows from factory to saved frame: a registry maps a scene and identifier to a
 * factory, a launcher turns a spec into a window around the controller that factory makes, and a
 * window's frame is saved and restored by name. The launcher tests share SceneRegistry::shared(),
 * so each registers what it needs and empties the registry at the end. They also count the
 * process's top-level windows, so a window left over from one test would upset the count in the
 * next.
 */
#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <QScreen>

using platform::SceneRegistry;
using platform::SceneWindow;
using platform::TestHarness;
using platform::WindowLauncher;
using platform::WindowSpec;

namespace {

class LayoutController : public QWidget {
 public:
  LayoutController() { setObjectName("SheetLayoutViewController"); }
};
// Unrelated to LayoutController, so a request typed for one class must refuse an instance of the
// other.
class OtherController : public QWidget {};

WindowSpec layoutSpec() {
  WindowSpec spec;
  spec.scene = "PrintLayoutScene";
  spec.identifier = "SheetLayoutViewController";
  spec.contentSize = QSize(1000, 760);
  spec.frameAutosaveName = "SorvanePrintLayoutWindow";
  spec.title = "Print Layout";
  return spec;
}

// A hidden window still counts if it hides on close, since it can come back. A closed window that
// is merely waiting to be deleted is neither visible nor hiding, so it drops out of the count at
// once.
int sceneWindowCount() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* s = qobject_cast<SceneWindow*>(w); s != nullptr && (s->isVisible() || s->hidesOnClose())) ++n;
  }
  return n;
}

void closeAll() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* s = qobject_cast<SceneWindow*>(w)) {
      // Cleared before close(): a window that only hides would still be counted, and the wait
      // below would run until it times out.
      s->setHidesOnClose(false);
      s->close();
    }
  }
  TestHarness::waitUntil([] { return sceneWindowCount() == 0; });
}

}  // namespace

TEST(SceneRegistry, MapsSceneAndIdentifierToFactories) {
  SceneRegistry registry;
  registry.registerScene("v3LinearizationScene", "Linearization", [] { return std::make_unique<LayoutController>(); });
  EXPECT_TRUE(registry.contains("v3LinearizationScene", "Linearization"));
  EXPECT_FALSE(registry.contains("v3LinearizationScene", "Other"));
  EXPECT_NE(registry.instantiate("v3LinearizationScene", "Linearization"), nullptr);
  EXPECT_EQ(registry.instantiate("NoSuchScene", ""), nullptr);
  // A scene that gives another class is refused by the typed form.
  EXPECT_EQ(registry.instantiateAs<OtherController>("v3LinearizationScene", "Linearization"), nullptr);
  // A registered factory may itself return null; the caller then sees the same nullptr as for an
  // unknown scene.
  registry.registerScene("Empty", "", [] { return std::unique_ptr<QWidget>(); });
  EXPECT_EQ(registry.instantiate("Empty", ""), nullptr);
}

TEST(WindowLauncher, BringsTheOpenWindowForwardInsteadOfMakingASecond) {
  SceneRegistry::shared().registerScene("PrintLayoutScene", "SheetLayoutViewController",
                                        [] { return std::make_unique<LayoutController>(); });
  auto* first = WindowLauncher::show<LayoutController>(layoutSpec());
  ASSERT_NE(first, nullptr);
  SceneWindow* window = SceneWindow::containing(first);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Print Layout");
  EXPECT_TRUE(window->isVisible());
  // layoutSpec()'s content size, 1000 × 760, narrowed to the screen when it is
  // narrower (the offscreen platform's is 800 × 800).
  const QRect available = window->screen()->availableGeometry();
  // Placement can settle some time after show(), so the sizes below are read once the whole frame
  // lies on the screen.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return available.contains(window->frameGeometry()); }));
  // frameGeometry() includes the window frame and geometry() does not, so the difference is the
  // width the decorations take from the content.
  const int decorations = window->frameGeometry().width() - window->geometry().width();
  // With 800 available and no decorations this is min(1000, 800) = 800, giving 800 × 760. The
  // height is expected unreduced, so the screen must have room for 760 plus the decorations.
  EXPECT_EQ(window->centralWidget()->size(), QSize(std::min(1000, available.width() - decorations), 760));

  EXPECT_EQ(WindowLauncher::show<LayoutController>(layoutSpec()), first);
  EXPECT_EQ(sceneWindowCount(), 1);

  // After a close, a fresh controller is made.
  QPointer<SceneWindow> closed = window;
  window->close();
  // A QPointer turns null when its object is destroyed, so this waits for real deletion and not
  // just for the window to hide.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return closed.isNull(); }));
  auto* second = WindowLauncher::show<LayoutController>(layoutSpec());
  // The new pointer is not compared with the first one, because the allocator may hand out the
  // same address again.
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(sceneWindowCount(), 1);
  closeAll();
  SceneRegistry::shared().removeAll();
}

// Covers both refusals: no factory under the spec's key, then a factory that makes the wrong
// class. The count at the end shows that neither attempt left a window behind.
TEST(WindowLauncher, ASceneThatIsMissingOrOfAnotherClassShowsNothing) {
  SceneRegistry::shared().removeAll();
  EXPECT_EQ(WindowLauncher::show<LayoutController>(layoutSpec()), nullptr);
  SceneRegistry::shared().registerScene("PrintLayoutScene", "SheetLayoutViewController",
                                        [] { return std::make_unique<OtherController>(); });
  EXPECT_EQ(WindowLauncher::show<LayoutController>(layoutSpec()), nullptr);
  EXPECT_EQ(sceneWindowCount(), 0);
  SceneRegistry::shared().removeAll();
}

TEST(WindowLauncher, AWindowThatHidesOnCloseComesBackWithItsState) {
  SceneRegistry::shared().registerScene("MeasuredPatches", "", [] { return std::make_unique<LayoutController>(); });
  WindowSpec spec;
  spec.scene = "MeasuredPatches";
  spec.title = "Measured Patches";
  spec.hidesOnClose = true;
  auto* controller = WindowLauncher::show<LayoutController>(spec);
  ASSERT_NE(controller, nullptr);
  // A dynamic property serves as the state: a newly made controller would not have it, and toInt()
  // would then give 0 instead of 42.
  controller->setProperty("state", 42);
  SceneWindow::containing(controller)->close();
  // Runs pending events before the controller is used again, so a deletion queued by close() would
  // have its chance to show up here.
  TestHarness::pump();
  EXPECT_FALSE(SceneWindow::containing(controller)->isVisible());
  auto* again = WindowLauncher::show<LayoutController>(spec);
  EXPECT_EQ(again, controller);
  EXPECT_EQ(again->property("state").toInt(), 42);
  EXPECT_TRUE(SceneWindow::containing(again)->isVisible());
  closeAll();
  SceneRegistry::shared().removeAll();
}

TEST(FrameAutosave, AWindowComesBackWhereTheUserLeftIt) {
  // The test needs a settings store with no frame under this name; one left by an earlier run
  // fails here.
  EXPECT_FALSE(platform::FrameAutosave::hasSavedFrame("SorvanePrintLayoutWindow"));
  {
    SceneWindow window(std::make_unique<QWidget>());
    window.setContentSize(QSize(1000, 760));
    window.setFrameAutosaveName("SorvanePrintLayoutWindow");
    window.show();
    // Changed after show(), so the size to be saved differs from the content size and a restore
    // can be told from a default.
    window.resize(640, 480);
    window.move(50, 70);
    window.close();
  }
  EXPECT_TRUE(platform::FrameAutosave::hasSavedFrame("SorvanePrintLayoutWindow"));
  SceneWindow again(std::make_unique<QWidget>());
  again.setContentSize(QSize(1000, 760));
  // Set after the content size, so the saved 640 × 480 replaces the 1000 × 760 just given.
  again.setFrameAutosaveName("SorvanePrintLayoutWindow");
  EXPECT_EQ(again.size(), QSize(640, 480));
  // Another name keeps the content size it was given.
  SceneWindow other(std::make_unique<QWidget>());
  other.setContentSize(QSize(300, 200));
  other.setFrameAutosaveName("SorvanePrintQueueWindow");
  EXPECT_EQ(other.width(), 300);

  // A resize of an open window is saved without waiting for it to close.
  other.show();
  other.resize(333, 222);
  EXPECT_TRUE(TestHarness::waitUntil([] { return platform::FrameAutosave::hasSavedFrame("SorvanePrintQueueWindow"); }));
}
