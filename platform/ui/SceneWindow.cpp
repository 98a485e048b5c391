#include "platform/ui/SceneWindow.hpp"

#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MenuBarMirror.hpp"

#include <QHash>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <typeinfo>

namespace platform {
namespace {

// The window of each kind (its controller's class) placed last.
QHash<QString, QPointer<SceneWindow>>& lastPlacedOfKind() {
  static QHash<QString, QPointer<SceneWindow>> windows;
  return windows;
}

// How far a window opened after another of its kind moves down and right.
constexpr int cascadeStep = 24;

// How often and how long a shown window looks for its window manager's frame:
// a loaded desktop can take seconds to frame a window.
constexpr int frameWatchInterval = 40;
constexpr int frameWatchTime = 10000;

}  // namespace

SceneWindow::SceneWindow(std::unique_ptr<QWidget> controller, QWidget* parent)
    : SceneWindow(std::move(controller), MainMenu::shared(), parent) {}

SceneWindow::SceneWindow(std::unique_ptr<QWidget> controller, MainMenu& menu, QWidget* parent)
    : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  if (controller) {
    if (objectName().isEmpty() && !controller->objectName().isEmpty()) {
      setObjectName(controller->objectName() + "Window");
    }
    QWidget* content = controller.release();
    setCentralWidget(content);
    if (!content->windowTitle().isEmpty()) setWindowTitle(content->windowTitle());
    connect(content, &QWidget::windowTitleChanged, this, [this](const QString& title) {
      if (!title.isEmpty()) setWindowTitle(title);
    });
  }
  new MenuBarMirror(menuBar(), menu);
}

SceneWindow* SceneWindow::containing(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* window = qobject_cast<SceneWindow*>(w)) return window;
  }
  return nullptr;
}

void SceneWindow::setHidesOnClose(bool hides) {
  hidesOnClose_ = hides;
  setAttribute(Qt::WA_DeleteOnClose, !hides);
}

void SceneWindow::setContentSize(QSize size) {
  const int bar = menuBar() != nullptr ? menuBar()->sizeHint().height() : 0;
  resize(size.width(), size.height() + bar);
}

void SceneWindow::growToPreferredHeight() {
  const int wanted = sizeHint().height();
  if (wanted <= height()) return;
  resize(width(), wanted);
  fitOnScreen();
}

void SceneWindow::setFrameAutosaveName(const QString& name) { FrameAutosave::attach(this, name); }

void SceneWindow::showEvent(QShowEvent* event) {
  if (!placed_ && !event->spontaneous()) {
    placed_ = true;
    fitOnScreen();
    // Once more when the window system has put its frame around it: the
    // window manager tells its frame's size some time after mapping, not
    // always with an event of ours, so it is looked for a while.
    auto* frameWatch = new QTimer(this);
    frameWatch->setInterval(frameWatchInterval);
    connect(frameWatch, &QTimer::timeout, this, [this, frameWatch, ticks = 0]() mutable {
      if (refitForNewFrame() || ++ticks * frameWatchInterval >= frameWatchTime) frameWatch->deleteLater();
    });
    frameWatch->start();
    QTimer::singleShot(0, this, [this] { fitOnScreen(); });
  }
  QMainWindow::showEvent(event);
}

bool SceneWindow::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // A frame that changes later (another theme) comes with a move or resize;
  // the user's own moves leave the decorations as they were.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
    QTimer::singleShot(0, this, [this] { refitForNewFrame(); });
  return handled;
}

bool SceneWindow::refitForNewFrame() {
  if (!placed_ || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    return false;
  const QSize now = decorations();
  if (now == fittedDecorations_) return false;
  fitOnScreen();
  return !now.isNull();
}

// The window system's own margins: the widget's cached frame can miss a frame
// added after its last move, and then reads as no frame for good.
QMargins SceneWindow::frameMarginsNow() const {
  if (const QWindow* handle = windowHandle(); handle != nullptr && handle->handle() != nullptr)
    return handle->frameMargins();
  const QRect frame = frameGeometry(), inner = geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

QSize SceneWindow::decorations() const {
  const QMargins margins = frameMarginsNow();
  return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void SceneWindow::fitOnScreen() {
  QScreen* where = screen();
  if (where == nullptr) return;
  // A window system that has not told the work area yet gives none; the
  // screen's whole area then, never a window squeezed to nothing.
  const QRect available = !where->availableGeometry().isEmpty() ? where->availableGeometry() : where->geometry();
  if (available.isEmpty()) return;
  // The frame's decorations, when the window system has told them already.
  const QMargins margins = frameMarginsNow();
  const QSize decorations = this->decorations();
  fittedDecorations_ = decorations;
  // adjustSize() keeps a window within two thirds of the screen; a scene
  // that asks for more gets it, up to the screen.
  if (!testAttribute(Qt::WA_Resized)) {
    adjustSize();
    if (const QSize hint = sizeHint(); hint.isValid()) resize(size().expandedTo(hint));
  }
  QSize size = this->size().boundedTo(available.size() - decorations);
  size = size.expandedTo(minimumSize());
  if (size != this->size()) resize(size);
  QRect placed(geometry().topLeft() - QPoint(margins.left(), margins.top()), size + decorations);
  if (!testAttribute(Qt::WA_Moved)) {
    placed.moveCenter(available.center());
    cascade(placed, available);
  }
  if (placed.right() > available.right()) placed.moveRight(available.right());
  if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
  if (placed.left() < available.left()) placed.moveLeft(available.left());
  if (placed.top() < available.top()) placed.moveTop(available.top());
  // Placed by the content's rectangle: the frame's corner as the widget
  // caches it may be out of date.
  const QRect content(placed.topLeft() + QPoint(margins.left(), margins.top()), size);
  if (content != geometry()) setGeometry(content);
}

void SceneWindow::cascade(QRect& placed, const QRect& available) {
  QWidget* content = controller();
  const QString kind = content != nullptr ? QString::fromLatin1(typeid(*content).name()) : objectName();
  QPointer<SceneWindow>& last = lastPlacedOfKind()[kind];
  if (last && last != this && last->isVisible()) {
    // Down and right of the last one; an edge with no room starts over at
    // the other side of the available area.
    const QMargins lastMargins = last->frameMarginsNow();
    QPoint to = last->geometry().topLeft() - QPoint(lastMargins.left(), lastMargins.top()) +
                QPoint(cascadeStep, cascadeStep);
    if (to.x() + placed.width() - 1 > available.right()) to.setX(available.left());
    if (to.y() + placed.height() - 1 > available.bottom()) to.setY(available.top());
    placed.moveTopLeft(to);
  }
  last = this;
}

void SceneWindow::bringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

}  // namespace platform
