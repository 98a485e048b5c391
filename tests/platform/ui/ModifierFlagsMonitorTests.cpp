/*
 * Feeds hand-made key events to a shown window and checks which modifier states the monitor
 * reports. The events pass through the application's normal delivery, and the monitor listens from
 * its construction until it is destroyed.
 */
#include "platform/ui/ModifierFlagsMonitor.hpp"
#include "platform/ui/TestHarness.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// modifiers is the state just before the key takes effect: pressing Alt carries no modifier, and
// releasing it still carries Alt.
void sendKey(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
  QKeyEvent event(type, key, modifiers, QString(), repeat);
  QGuiApplication::sendEvent(window, &event);
}

}  // namespace

TEST(ModifierFlagsMonitor, ReportsEachModifierChangeWhileItLives) {
  QWidget view;
  view.show();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return view.windowHandle() != nullptr; }));
  QWindow* window = view.windowHandle();
  std::vector<Qt::KeyboardModifiers> seen;
  auto monitor = std::make_unique<platform::ModifierFlagsMonitor>([&](Qt::KeyboardModifiers m) { seen.push_back(m); });

  sendKey(window, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  sendKey(window, QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, true);  // auto-repeat: no change
  sendKey(window, QEvent::KeyPress, Qt::Key_A, Qt::AltModifier);          // not a modifier
  sendKey(window, QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier);
  sendKey(window, QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
  // Five events give three reports. The monitor adds a pressed key to the event's state and
  // removes a released one: Alt, then Alt with Shift, then Shift alone.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].testFlag(platform::optionModifier));
  EXPECT_EQ(seen[1], Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen[2], Qt::KeyboardModifiers(Qt::ShiftModifier));

  // Destroying the monitor ends the reports, so the release sent next must leave the count at 3.
  monitor.reset();
  sendKey(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(seen.size(), 3u);
}
