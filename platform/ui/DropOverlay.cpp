/*
 * Filters events for the whole application and answers drags over the host and its descendants
 * before those widgets see them. Enter and move ask operationFor, a drop runs handleDrop and then
 * setActive(false), and a leave only calls setActive(false). When operationFor or handleDrop is
 * unset the drag or drop is refused, not passed on, so controls inside the host get no drag events
 * of their own.
 */
#include "platform/ui/DropOverlay.hpp"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

namespace platform {

DropOverlay::DropOverlay(QWidget* host) : QObject(host), host_(host) {
  setObjectName("DropOverlay");
  // Drags are only delivered to widgets that accept drops.
  host->setAcceptDrops(true);
  qApp->installEventFilter(this);
}

DropOverlay::~DropOverlay() {
  // qApp is null once the application object is gone, and this object may outlive it.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool DropOverlay::covers(QObject* watched) const {
  if (!host_ || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == host_ || host_->isAncestorOf(widget);
}

bool DropOverlay::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop) {
    return false;
  }
  if (!covers(watched)) return false;
  switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const Qt::DropAction operation =
          operationFor && drag->mimeData() != nullptr ? operationFor(*drag->mimeData()) : Qt::IgnoreAction;
      if (operation == Qt::IgnoreAction) {
        drag->ignore();
      } else {
        drag->setDropAction(operation);
        drag->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      if (setActive) setActive(false);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      bool taken = false;
      if (handleDrop && drop->mimeData() != nullptr) taken = handleDrop(*drop->mimeData());
      // Runs after handleDrop and whatever it returned, so a refused drop also ends the active
      // state.
      if (setActive) setActive(false);
      if (taken) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform
