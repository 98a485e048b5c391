#include "platform/ui/TestHarness.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/MenuBarMirror.hpp"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <memory>

namespace platform {

void TestHarness::pump() {
  drainMainQueue();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  drainMainQueue();
}

bool TestHarness::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(timeout.count());
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::yieldCurrentThread();
  }
  return true;
}

namespace {

QWidget* dropTarget(QWidget* widget, QPoint at, QPoint& local) {
  QWidget* target = widget->childAt(at);
  if (target == nullptr) target = widget;
  while (target != nullptr && !target->acceptDrops() && target != widget) target = target->parentWidget();
  if (target == nullptr || !target->acceptDrops()) return nullptr;
  local = target->mapFrom(widget, at);
  return target;
}

bool enter(QWidget* target, QPoint local, QMimeData* data) {
  QDragEnterEvent enterEvent(local, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                             Qt::NoModifier);
  QApplication::sendEvent(target, &enterEvent);
  if (!enterEvent.isAccepted()) return false;
  QDragMoveEvent move(local, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
  move.setDropAction(enterEvent.dropAction());
  move.accept();
  QApplication::sendEvent(target, &move);
  return move.isAccepted();
}

}  // namespace

bool TestHarness::dragFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files) {
  QPoint local;
  QWidget* target = dropTarget(widget, at, local);
  if (target == nullptr) return false;
  std::unique_ptr<QMimeData> data(FileDrag::makeMimeData(files));
  const bool accepted = enter(target, local, data.get());
  QDragLeaveEvent leave;
  QApplication::sendEvent(target, &leave);
  return accepted;
}

bool TestHarness::dropFiles(QWidget* widget, QPoint at, const std::vector<std::filesystem::path>& files) {
  QPoint local;
  QWidget* target = dropTarget(widget, at, local);
  if (target == nullptr) return false;
  std::unique_ptr<QMimeData> data(FileDrag::makeMimeData(files));
  if (!enter(target, local, data.get())) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    return false;
  }
  QDropEvent drop(QPointF(local), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(), Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QWidget* TestHarness::clickAt(QWidget* window, QPoint at) {
  QWidget* target = window->childAt(at);
  if (target == nullptr) target = window;
  const QPointF local = target->mapFrom(window, at);
  const QPointF global = window->mapToGlobal(QPointF(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  return target;
}

QAction* TestHarness::menuAction(QMenuBar* bar, const std::vector<QString>& titles) {
  if (bar == nullptr || titles.empty()) return nullptr;
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& title : titles) {
    found = nullptr;
    for (QAction* action : actions) {
      if (action->text() == title) {
        found = action;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    if (QMenu* menu = found->menu()) {
      MenuBarMirror::prepareToShow(menu);
      actions = menu->actions();
    }
  }
  return found;
}

QDialog* TestHarness::visibleDialog() {
  if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) return modal;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) return dialog;
  }
  // Sheets are children of their window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QDialog* dialog : top->findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
  }
  return nullptr;
}

void TestHarness::answerNextDialog(std::function<void(QDialog*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QDeadlineTimer deadline(10000);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer), deadline] {
    if (QDialog* dialog = visibleDialog()) {
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

bool TestHarness::saveScreenshot(QWidget* widget, const std::filesystem::path& png) {
  if (widget == nullptr) return false;
  widget->ensurePolished();
  if (QLayout* layout = widget->layout()) layout->activate();
  const QPixmap picture = widget->grab();
  return !picture.isNull() && picture.save(QString::fromStdString(png.string()), "PNG");
}

}  // namespace platform
