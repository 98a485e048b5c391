/*
 * Drives the undo manager through small documents whose setter registers its own inverse, and
 * checks values, menu titles and what remains on either stack. By default, registrations made in
 * one event turn share a group, so the tests call processEvents() between edits that must become
 * separate steps. Other tests group explicitly or turn event grouping off.
 */
#include "platform/ui/UndoManager.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A value edited the way the windows do it: each change registers a step that
// restores the old value through the same setter, under the same name.
struct Document {
  platform::UndoManager& undo;
  int value = 0;
  void set(int v, const std::string& name) {
    // Captured before the assignment and copied into the step. After set(5) on a fresh document
    // the step holds 0; undoing it calls set(0), which registers 5, and the manager files that as
    // the redo.
    const int old = value;
    value = v;
    undo.registerUndo(this, [this, old, name] { set(old, name); });
    undo.setActionName(name);
  }
};

}  // namespace

TEST(UndoManager, UndoAndRedoAlternateUnderTheSameName) {
  platform::UndoManager undo;
  Document doc{undo};
  doc.set(5, "Move Image");
  // Ends the event turn, which closes the group the edit opened.
  QCoreApplication::processEvents();
  EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Move Image");
  EXPECT_FALSE(undo.canRedo());

  undo.undo();
  EXPECT_EQ(doc.value, 0);
  EXPECT_TRUE(undo.canRedo());
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Move Image");

  undo.redo();
  EXPECT_EQ(doc.value, 5);
  EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Move Image");
  EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, RegistrationsOfOneEventTurnAreOneStep) {
  platform::UndoManager undo;
  // Two targets, so the shared step comes from the event turn and not from a common target.
  Document a{undo}, b{undo};
  a.set(1, "Change Margins");
  b.set(2, "Change Margins");
  // Not yet pumped: undo closes the open event group itself.
  EXPECT_TRUE(undo.canUndo());
  undo.undo();
  EXPECT_EQ(a.value, 0);
  EXPECT_EQ(b.value, 0);
  EXPECT_FALSE(undo.canUndo());
  undo.redo();
  EXPECT_EQ(a.value, 1);
  EXPECT_EQ(b.value, 2);
}

TEST(UndoManager, ActionsOfAStepRunInReverseOrder) {
  platform::UndoManager undo;
  std::vector<int> order;
  undo.beginUndoGrouping();
  // The address of the vector is just the target key here. These actions register nothing when
  // they run, so this step has no inverse.
  for (int i = 0; i < 3; ++i) undo.registerUndo(&order, [&order, i] { order.push_back(i); });
  undo.beginUndoGrouping();  // nested groups fold into the outer step
  undo.registerUndo(&order, [&order] { order.push_back(3); });
  undo.endUndoGrouping();
  undo.setActionName("Auto-Arrange");
  undo.endUndoGrouping();
  EXPECT_EQ(undo.undoActionName(), "Auto-Arrange");
  undo.undo();
  // Registered as 0, 1, 2 and then 3 in the nested group; one undo runs them last to first.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, ANewEditClearsRedo) {
  platform::UndoManager undo;
  Document doc{undo};
  doc.set(1, "Nudge Image");
  QCoreApplication::processEvents();
  undo.undo();
  ASSERT_TRUE(undo.canRedo());
  // The turn is not pumped after this edit, so redo is cleared and the name is readable while the
  // group is still open.
  doc.set(7, "Delete Image");
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(undo.undoActionName(), "Delete Image");
}

TEST(UndoManager, RemovingATargetDropsItsStepsOnly) {
  platform::UndoManager undo;
  Document view{undo}, other{undo};
  view.set(1, "Add Image");
  // Each edit gets its own turn; merged into one step, the targets could not be told apart by
  // step.
  QCoreApplication::processEvents();
  other.set(2, "Adjust Image");
  QCoreApplication::processEvents();
  view.set(3, "Move Image");
  QCoreApplication::processEvents();

  undo.removeAllActions(&view);
  EXPECT_EQ(undo.undoActionName(), "Adjust Image");
  undo.undo();
  EXPECT_EQ(other.value, 0);
  // Removal discards the steps without running them, so the view keeps its last value.
  EXPECT_EQ(view.value, 3);
  EXPECT_FALSE(undo.canUndo());
  // The redo step belongs to the other target and survives a second removal.
  undo.removeAllActions(&view);
  EXPECT_TRUE(undo.canRedo());
}

TEST(UndoManager, EmptyManagerAndStrayCallsDoNothing) {
  platform::UndoManager undo;
  undo.undo();
  undo.redo();
  undo.endUndoGrouping();
  undo.setActionName("Nothing");
  // Neither a null target nor an empty action may leave a step.
  undo.registerUndo(nullptr, {});
  EXPECT_FALSE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");
  EXPECT_EQ(undo.redoMenuItemTitle(), "Redo");
  // An empty group leaves no step behind.
  undo.beginUndoGrouping();
  undo.endUndoGrouping();
  EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, WithoutEventGroupingEachRegistrationIsAStep) {
  platform::UndoManager undo;
  undo.setGroupsByEvent(false);
  Document a{undo}, b{undo};
  a.set(1, "One");
  b.set(2, "Two");
  // No events are processed in between, yet just the second edit is undone.
  undo.undo();
  EXPECT_EQ(b.value, 0);
  EXPECT_EQ(a.value, 1);
  EXPECT_EQ(undo.undoActionName(), "One");
}
