/*
 * Takes files dragged onto a widget and hands them to a delegate. The extension check runs once,
 * on entry, and its result in fileTypeIsOk steers the later move and drop handlers, so a drop
 * relies on the enter event before it. The highlight flag is shared with painting, so its changes
 * are followed by update().
 */
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"

#include "platform/ui/FileDrag.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

namespace app {

FWDropView::FWDropView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  setObjectName("FWDropView");
}

void FWDropView::dragEnterEvent(QDragEnterEvent* event) {
  highlight = true;
  fileTypeIsOk = platform::FileDrag::allAccepted(platform::FileDrag::files(event->mimeData()), acceptedFileExtensions);
  update();
  // Qt asks once on entry; the answer is the one every later move gives.
  if (fileTypeIsOk) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void FWDropView::dragMoveEvent(QDragMoveEvent* event) {
  if (fileTypeIsOk) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void FWDropView::dragLeaveEvent(QDragLeaveEvent*) {
  highlight = false;
  update();
}

void FWDropView::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the frame has to be cleared here as well.
  highlight = false;
  update();
  const auto files = platform::FileDrag::files(event->mimeData());
  if (files.empty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (!fileTypeIsOk) return;
  // The lock keeps the delegate alive through the call; if it has already gone, the drop ends here
  // quietly.
  auto receiver = delegate.lock();
  if (!receiver) return;
  if (files.size() == 1)
    receiver->dropViewDidReceiveFile(*this, files.front());
  else
    receiver->dropViewDidReceiveFiles(*this, files);
}

void FWDropView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  if (highlight) {
    // A faint frame while an acceptable drag is over the view.
    QColor frame(0, 0, 0, 64);
    painter.setPen(QPen(frame, 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

}  // namespace app
