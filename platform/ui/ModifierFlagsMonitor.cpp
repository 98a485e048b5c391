#include "platform/ui/ModifierFlagsMonitor.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

namespace platform {
namespace {

Qt::KeyboardModifier modifierOf(int key) {
  switch (key) {
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return Qt::AltModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
  }
}

}  // namespace

ModifierFlagsMonitor::ModifierFlagsMonitor(std::function<void(Qt::KeyboardModifiers)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

ModifierFlagsMonitor::~ModifierFlagsMonitor() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool ModifierFlagsMonitor::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // A key event passes the filter once per widget it propagates to; only the
  // window's copy counts, so each change is told once.
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifier changed = modifierOf(key->key());
    if (changed != Qt::NoModifier && !key->isAutoRepeat() && handler_) {
      // X11 reports the modifiers as they were before the key; settle them.
      Qt::KeyboardModifiers now = key->modifiers();
      if (type == QEvent::KeyPress) now |= changed; else now &= ~Qt::KeyboardModifiers(changed);
      handler_(now);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace platform
