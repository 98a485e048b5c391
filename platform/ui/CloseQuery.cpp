#include "platform/ui/CloseQuery.hpp"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {
namespace {

bool confirmed = false;

}  // namespace

CloseQuery::CloseQuery() : QEvent(eventType()) {}

QEvent::Type CloseQuery::eventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool CloseQuery::quitConfirmed() { return confirmed; }

bool CloseQuery::quitAfterAsking() {
  // A window's question may open dialogs and even close other windows, so
  // the windows are held by guards.
  std::vector<QPointer<QWidget>> windows;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) windows.emplace_back(active);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isWindow() && top->isVisible() && top != QApplication::activeWindow()) windows.emplace_back(top);
  for (const auto& window : windows) {
    if (!window || !window->isVisible()) continue;
    CloseQuery query;
    QCoreApplication::sendEvent(window.data(), &query);
    if (!query.isAccepted()) return false;
  }
  confirmed = true;
  QApplication::closeAllWindows();
  // The loop ends by the next turn; what waits for the quit (a sheet still on
  // its way to the printer) runs when it does.
  QCoreApplication::quit();
  confirmed = false;
  return true;
}

}  // namespace platform
