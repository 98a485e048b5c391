#pragma once
// The hidden reset of a button: when the pointer comes onto it with Alt (the
// Option key) held, and the owner allows it, its title reads "Reset"; when
// the pointer leaves, the title it had when this was made. Changing Alt
// while the pointer stays changes nothing. The modifiers come from a
// ModifierFlagsMonitor this object keeps. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPushButton;

namespace platform {
class ModifierFlagsMonitor;
}

namespace app {

class OptionResetHover : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* resetTitle = "Reset";

  // Parented to the button; `allowed` (none: always) is asked on entry.
  explicit OptionResetHover(QPushButton* button, std::function<bool()> allowed = {});
  ~OptionResetHover() override;

  const QString defaultTitle;
  bool showsReset() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QPushButton> button_;
  std::function<bool()> allowed_;
  std::unique_ptr<platform::ModifierFlagsMonitor> monitor_;
  Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
};

}  // namespace app
