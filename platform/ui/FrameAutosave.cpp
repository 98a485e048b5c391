/*
 * Watches a window's events and stores its geometry in a settings file under a name. attach()
 * restores the saved geometry; after that, moves and resizes start a timer that ends in save(),
 * while hiding and closing save directly. Each access opens its own QSettings, which writes its
 * changes when it is destroyed.
 */
#include "platform/ui/FrameAutosave.hpp"

#include "platform/core/Folders.hpp"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace platform {
namespace {

QString storeFile() {
  return QString::fromStdString((preferencesDirectory() / "Velinor" / "WindowFrames.conf").string());
}

QString keyFor(const QString& name) { return "frames/" + name; }

}  // namespace

FrameAutosave::FrameAutosave(QWidget* window, QString name)
    : QObject(window), window_(window), name_(std::move(name)), pending_(new QTimer(this)) {
  setObjectName("FrameAutosave");
  // start() on a running timer begins the 250 ms again, so moves at 0, 100 and 200 ms give one
  // save at about 450 ms.
  pending_->setSingleShot(true);
  pending_->setInterval(250);
  connect(pending_, &QTimer::timeout, this, &FrameAutosave::save);
  window_->installEventFilter(this);
}

FrameAutosave* FrameAutosave::attach(QWidget* window, const QString& name) {
  if (window == nullptr || name.isEmpty()) return nullptr;
  // Deleted first so the window has one autosave. The old timer is its child and goes too, so no
  // late save happens under the old name.
  delete of(window);
  auto* autosave = new FrameAutosave(window, name);
  autosave->restore();
  return autosave;
}

FrameAutosave* FrameAutosave::of(QWidget* window) {
  return window != nullptr ? window->findChild<FrameAutosave*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool FrameAutosave::hasSavedFrame(const QString& name) {
  QSettings settings(storeFile(), QSettings::IniFormat);
  return settings.contains(keyFor(name));
}

void FrameAutosave::save() {
  QSettings settings(storeFile(), QSettings::IniFormat);
  settings.setValue(keyFor(name_), window_->saveGeometry());
}

bool FrameAutosave::restore() {
  QSettings settings(storeFile(), QSettings::IniFormat);
  const QByteArray geometry = settings.value(keyFor(name_)).toByteArray();
  // A damaged entry leaves the window where it is.
  return !geometry.isEmpty() && window_->restoreGeometry(geometry);
}

bool FrameAutosave::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        // Geometry set before the window is shown, as by restore(), is not written back.
        if (window_->isVisible()) pending_->start();
        break;
      case QEvent::Close:
      case QEvent::Hide:
        // The save below covers the waiting one.
        pending_->stop();
        save();
        break;
      default:
        break;
    }
  }
  // The events are only observed; the window still handles them.
  return QObject::eventFilter(watched, event);
}

}  // namespace platform
