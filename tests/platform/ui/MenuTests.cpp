/*
 * Drives the menus the way a user would, from the model through a window's menu bar to whatever
 * answers the command. Most tests fill a MainMenu of their own, wrap it in a SceneWindow that
 * mirrors it, and fetch an action by its title path with TestHarness::menuAction, which also
 * refreshes the menu as opening it does. An action then runs its item's closure or travels the
 * responder chain, starting at the focused widget or, without focus, at the window's controller.
 * The recent documents list is shared by the whole process, so its tests clear it first.
 */
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MenuBarMirror.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/Responder.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/UndoManagerOwner.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <fstream>

using platform::MainMenu;
using platform::MenuItem;
using platform::TestHarness;

namespace {

// Separators become "---", so that one comparison checks the titles, their order and their
// grouping.
QStringList titles(const QList<QAction*>& actions) {
  QStringList result;
  for (QAction* a : actions) result << (a->isSeparator() ? QString("---") : a->text());
  return result;
}

// The target serves as an identity, so the tests pass the address of any local. The action keeps
// the raw counter pointer, which must outlive each menu holding the item.
MenuItem launcherItem(const char* title, const void* target, int* runs) {
  MenuItem item;
  item.title = title;
  item.target = target;
  item.action = [runs] { ++*runs; };
  return item;
}

// Creates the parent folders first, since opening an output stream does not, and returns the path
// so that a file can be made and named in one expression.
std::filesystem::path touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "x";
  return file;
}

// A controller that handles "delete:" only while it has a selection.
class SelectionView : public QWidget, public platform::Responder {
 public:
  bool hasSelection = false;
  int deletes = 0;
  // Taking the selector and being ready for it are separate answers: this one stays true without a
  // selection, while validate() turns false. perform() does not check again, so deletes counts
  // just what the chain let through.
  bool respondsTo(std::string_view s) const override { return s == "delete:"; }
  void perform(std::string_view) override { ++deletes; }
  bool validate(std::string_view) const override { return hasSelection; }
};

}  // namespace

TEST(MainMenu, StandardMenusAreMirroredIntoEveryWindow) {
  MainMenu model;
  platform::installStandardMenus(model);
  platform::installStandardMenus(model);  // twice adds nothing
  // Both windows share one model, so a change to it has to show up in two menu bars.
  platform::SceneWindow first(std::make_unique<QWidget>(), model);
  platform::SceneWindow second(std::make_unique<QWidget>(), model);
  for (auto* window : {&first, &second}) {
    EXPECT_EQ(titles(window->menuBar()->actions()), (QStringList{"File", "Edit", "Window", "Help"}));
    auto* file = window->menuBar()->findChild<QMenu*>("FileMenu");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(titles(file->actions()), (QStringList{"Open Recent", "---", "Close Window", "Quit"}));
  }
  auto* edit = first.menuBar()->findChild<QMenu*>("EditMenu");
  EXPECT_EQ(titles(edit->actions()),
            (QStringList{"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Delete", "Select All"}));

  // A menu added later reaches both bars.
  model.addMenu("Layout");
  // Four standard menus plus "Layout" make 5. The bars are read with no event loop turn in
  // between, so the change must reach them at once.
  EXPECT_EQ(first.menuBar()->actions().size(), 5);
  EXPECT_EQ(second.menuBar()->actions().back()->text(), "Layout");
}

TEST(MainMenu, WindowItemsAreInstalledOncePerTarget) {
  MainMenu model;
  platform::installStandardMenus(model);
  int layoutRuns = 0, libraryRuns = 0;
  // Both hold 0; their distinct addresses are what tells the two launchers apart.
  const int layoutLauncher = 0, libraryLauncher = 0;
  EXPECT_TRUE(model.installWindowItem(launcherItem("Print Layout…", &layoutLauncher, &layoutRuns), true, "Layout"));
  // The same target a second time is refused, and the false return tells the caller that nothing
  // was added.
  EXPECT_FALSE(model.installWindowItem(launcherItem("Print Layout…", &layoutLauncher, &layoutRuns), true, "Layout"));
  EXPECT_TRUE(model.installWindowItem(launcherItem("Profile Library…", &libraryLauncher, &libraryRuns), false));
  platform::SceneWindow window(std::make_unique<QWidget>(), model);
  QAction* item = TestHarness::menuAction(window.menuBar(), {"Window", "Print Layout…"});
  ASSERT_NE(item, nullptr);
  auto* menu = window.menuBar()->findChild<QMenu*>("WindowMenu");
  // The item installed with true has a separator in front of it; the one installed with false
  // follows directly. "Print Layout…" appears once despite the two attempts.
  EXPECT_EQ(titles(menu->actions()), (QStringList{"Minimize", "---", "Print Layout…", "Profile Library…"}));
  item->trigger();
  EXPECT_EQ(layoutRuns, 1);
}

// With no "Window" menu in the model, the third argument names a top-level menu that is created to
// hold the item.
TEST(MainMenu, WithoutAWindowMenuTheFallbackMenuHoldsTheItem) {
  MainMenu model;
  model.addMenu("File");
  int runs = 0;
  const int launcher = 0;
  EXPECT_TRUE(model.installWindowItem(launcherItem("Print Layout…", &launcher, &runs), true, "Layout"));
  ASSERT_TRUE(model.menu("Layout"));
  EXPECT_EQ(model.menu("Layout")->items().size(), 1u);
  // A top-level "Layout" already there: nothing more.
  EXPECT_FALSE(model.installWindowItem(launcherItem("Print Layout…", &launcher, &runs), true, "Layout"));
  // With neither a Window menu nor a fallback name the item has nowhere to go, so the model stays
  // at its two menus, "File" and "Layout".
  EXPECT_FALSE(model.installWindowItem(launcherItem("Other", &runs, &runs), true));
  EXPECT_EQ(model.root().items().size(), 2u);
}

TEST(MainMenu, ItemsAreValidatedWhenTheMenuOpensAndBeforeAKeyEquivalentRuns) {
  MainMenu model;
  auto file = model.addMenu("File");
  bool rendering = true;
  int prints = 0;
  MenuItem print;
  print.title = "Print…";
  print.keyEquivalent = "Ctrl+P";
  print.validate = [&rendering] { return !rendering; };
  print.action = [&prints] { ++prints; };
  file->addItem(print);
  int rebuilds = 0;
  // Counts how often the menu is asked to refresh. Each menuAction lookup below adds one and
  // trigger() adds none, which is why the count ends at 2.
  file->needsUpdate = [&rebuilds](platform::Menu&) { ++rebuilds; };
  platform::SceneWindow window(std::make_unique<QWidget>(), model);

  QAction* action = TestHarness::menuAction(window.menuBar(), {"File", "Print…"});
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(rebuilds, 1);
  // rendering is still true, so the validation just run has disabled the action.
  EXPECT_FALSE(action->isEnabled());
  EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+P"));
  action->trigger();  // as a key equivalent would, while still rendering
  EXPECT_EQ(prints, 0);
  rendering = false;
  // Changing the flag does not by itself reach the action; looking it up again reopens the menu,
  // which validates the item anew.
  action = TestHarness::menuAction(window.menuBar(), {"File", "Print…"});
  EXPECT_TRUE(action->isEnabled());
  action->trigger();
  EXPECT_EQ(prints, 1);
  EXPECT_EQ(rebuilds, 2);
}

TEST(ResponderChain, SelectorsGoToTheFirstResponderThatTakesThem) {
  MainMenu model;
  platform::installStandardMenus(model);
  auto view = std::make_unique<SelectionView>();
  // The window takes over the view below, so the test keeps a plain pointer that stays good while
  // the window lives.
  SelectionView* raw = view.get();
  auto* field = new QLineEdit(raw);
  platform::SceneWindow window(std::move(view), model);

  // The view takes "delete:" but has no selection yet, so validation fails although a responder
  // was found.
  EXPECT_FALSE(platform::ResponderChain::validate("delete:", raw));
  raw->hasSelection = true;
  EXPECT_TRUE(platform::ResponderChain::send("delete:", raw));
  EXPECT_EQ(raw->deletes, 1);

  // From a text field inside the view, the field answers first.
  field->setText("abc");
  field->selectAll();
  // The field is a child of the view, so a chain starting there meets the field before the view.
  // It deletes its own selected text, and the view's count stays at 1.
  EXPECT_TRUE(platform::ResponderChain::send("delete:", field));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(raw->deletes, 1);
  // Nothing in the chain answers an unknown selector.
  EXPECT_FALSE(platform::ResponderChain::send("frobnicate:", raw));
}

// A window in which nothing has focus yet (just opened, or only buttons)
// still answers its menu items through its controller.
TEST(ResponderChain, AWindowWithoutFocusAnswersThroughItsController) {
  MainMenu model;
  platform::installStandardMenus(model);
  auto view = std::make_unique<SelectionView>();
  SelectionView* raw = view.get();
  raw->hasSelection = true;
  platform::SceneWindow window(std::move(view), model);
  window.show();
  // Checks the starting condition: focus may be nowhere or in some other window, just not in this
  // one. Otherwise the menu would start from a focused widget and the test would prove nothing
  // about the controller.
  ASSERT_EQ(QApplication::focusWidget() != nullptr && QApplication::focusWidget()->window() == &window, false);
  QAction* remove = TestHarness::menuAction(window.menuBar(), {"Edit", "Delete"});
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->isEnabled());
  remove->trigger();
  EXPECT_EQ(raw->deletes, 1);
}

// A step named `name` on `stack`, with the focus in `focus` of `window`:
// the Edit menu offers it, its Undo undoes it and its Redo redoes it.
void undoAndRedoFromTheEditMenu(platform::SceneWindow& window, QWidget* focus, platform::UndoManager& stack,
                                const QString& name) {
  // The steps registered below refer to value and set, which are locals, so they may run only
  // while this function does.
  int value = 1;
  // A std::function rather than auto, because the closure has to call itself when a step is
  // undone.
  std::function<void(int)> set = [&](int v) {
    const int old = value;
    value = v;
    // Each change registers its opposite. set(2) records a return to 1; undoing that runs set(1),
    // which records a return to 2 as the redo step.
    stack.registerUndo(&value, [&set, old] { set(old); });
    stack.setActionName(name.toStdString());
  };
  set(2);
  window.show();
  focus->setFocusPolicy(Qt::StrongFocus);
  focus->setFocus();
  window.activateWindow();
  // Activating a window takes effect over later events, and the Edit menu picks its stack from the
  // focused widget, so the lookup must wait for the focus to arrive.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::focusWidget() == focus; }));

  QAction* undo = TestHarness::menuAction(window.menuBar(), {"Edit", "Undo " + name});
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(value, 1);
  // The single step is used up, so the title loses its name and the item is disabled but stays in
  // the menu.
  EXPECT_NE(TestHarness::menuAction(window.menuBar(), {"Edit", "Undo"}), nullptr);
  EXPECT_FALSE(TestHarness::menuAction(window.menuBar(), {"Edit", "Undo"})->isEnabled());
  QAction* redo = TestHarness::menuAction(window.menuBar(), {"Edit", "Redo " + name});
  ASSERT_NE(redo, nullptr);
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(value, 2);
}

TEST(ResponderChain, EditMenuUndoFollowsTheWindowsUndoManager) {
  MainMenu model;
  platform::installStandardMenus(model);
  auto content = std::make_unique<QWidget>();
  QWidget* raw = content.get();
  platform::SceneWindow window(std::move(content), model);
  // The content is a plain widget with no stack of its own, so the menu has to find the window's.
  undoAndRedoFromTheEditMenu(window, raw, *window.undoManager(), "Add Image");
}

// A controller with a stack of its own inside its scene window: the Edit
// menu names that stack's step, and its Undo and Redo run it.
TEST(ResponderChain, EditMenuUndoRunsTheStackItNames) {
  struct OwnStack : QWidget, platform::UndoManagerOwner {
    platform::UndoManager stack;
    platform::UndoManager* undoManager() override { return &stack; }
  };
  MainMenu model;
  platform::installStandardMenus(model);
  auto content = std::make_unique<OwnStack>();
  OwnStack* raw = content.get();
  platform::SceneWindow window(std::move(content), model);
  undoAndRedoFromTheEditMenu(window, raw, raw->stack, "Delete Image");
  // The step stayed on the controller's stack and left no trace on the window's.
  EXPECT_FALSE(window.undoManager()->canUndo());
}

TEST(RecentDocuments, NewestFirstWithoutDuplicatesAndBounded) {
  auto& recent = platform::RecentDocuments::shared();
  recent.clear();
  const auto home = testsupport::temporaryHome();
  // Twelve files are noted, f0 to f11, and none of them is created: the list accepts paths that do
  // not exist.
  for (int i = 0; i < 12; ++i) recent.noteNewRecentDocument(home / ("f" + std::to_string(i) + ".quad"));
  recent.noteNewRecentDocument(home / "f5.quad");
  recent.noteNewRecentDocument(home / "sub" / ".." / "f5.quad");  // same file, another spelling
  // An empty path is ignored; otherwise it would stand in front of f5.
  recent.noteNewRecentDocument({});
  auto list = recent.documents();
  ASSERT_EQ(list.size(), platform::RecentDocuments::maximumCount);
  EXPECT_EQ(list.front(), home / "f5.quad");
  // Noting f5 again moved it to the front instead of adding an entry. The order is now f5, f11,
  // f10, f9, f8, f7, f6, f4, f3, f2.
  EXPECT_EQ(list[1], home / "f11.quad");
  EXPECT_EQ(std::count(list.begin(), list.end(), home / "f5.quad"), 1);
  EXPECT_EQ(list.back(), home / "f2.quad");  // f0 and f1 fell off
}

TEST(RecentDocuments, OpenRecentListsExistingFilesAndOpensThem) {
  auto& recent = platform::RecentDocuments::shared();
  recent.clear();
  const auto home = testsupport::temporaryHome();
  // Two files share a name, so their menu titles need the folder to tell them apart.
  const auto a = touch(home / "a" / "curve.quad");
  const auto b = touch(home / "b" / "curve.quad");
  const auto gone = home / "gone.txt";
  // This file is never created: it enters the list but must be missing from the menu below.
  recent.noteNewRecentDocument(gone);
  recent.noteNewRecentDocument(a);
  recent.noteNewRecentDocument(b);
  std::vector<std::filesystem::path> opened;
  recent.setOpenHandler([&opened](const std::filesystem::path& f) { opened.push_back(f); });

  MainMenu model;
  platform::installStandardMenus(model);
  platform::SceneWindow window(std::make_unique<QWidget>(), model);
  QAction* first = TestHarness::menuAction(window.menuBar(), {"File", "Open Recent", "curve.quad \u2014 b"});
  ASSERT_NE(first, nullptr);
  // A submenu's object name is its title followed by "Menu", with the space in the title kept.
  auto* menu = window.menuBar()->findChild<QMenu*>("Open RecentMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(titles(menu->actions()), (QStringList{"curve.quad \u2014 b", "curve.quad \u2014 a", "---", "Clear Menu"}));
  first->trigger();
  EXPECT_EQ(opened, (std::vector<std::filesystem::path>{b}));

  TestHarness::menuAction(window.menuBar(), {"File", "Open Recent", "Clear Menu"})->trigger();
  EXPECT_TRUE(recent.documents().empty());
  // Fetched again because the list has changed since the last lookup. With nothing left to clear,
  // the item stays but is disabled.
  QAction* clear = TestHarness::menuAction(window.menuBar(), {"File", "Open Recent", "Clear Menu"});
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isEnabled());
  // The handler refers to the local vector while the list it is set on outlives the test, so it
  // must be taken off again.
  recent.setOpenHandler({});
}
