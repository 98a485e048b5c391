#pragma once
#include <QObject>

#include <functional>

namespace platform {

// The key the Parts call Option: Alt on Linux keyboards.
inline constexpr Qt::KeyboardModifier optionModifier = Qt::AltModifier;

// While it lives, tells its handler about every change of the modifier keys
// (Shift, Control, Alt, Meta) in the application's windows, with the
// modifiers held after the change; events go on unchanged. Views keep one
// while they are in a window. Main thread only.
class ModifierFlagsMonitor : public QObject {
  Q_OBJECT
 public:
  explicit ModifierFlagsMonitor(std::function<void(Qt::KeyboardModifiers)> handler, QObject* parent = nullptr);
  ~ModifierFlagsMonitor() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(Qt::KeyboardModifiers)> handler_;
};

}  // namespace platform
