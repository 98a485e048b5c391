#pragma once
// The pointer coming onto a widget and leaving it, as the window system
// tells it.
#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace curveeditors_test {

inline void hover(QWidget* widget, bool enter) {
  if (enter) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
  } else {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
  }
}

}  // namespace curveeditors_test
