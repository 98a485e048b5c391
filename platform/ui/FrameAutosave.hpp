#pragma once
#include <QObject>
#include <QString>

class QWidget;

namespace platform {

// Keeps a window's frame under a name ("SorvanePrintLayoutWindow") in the
// user's configuration folder ("Velinor/WindowFrames.conf"): attaching
// restores the saved frame when there is one, and every move, resize or close
// saves it again. Owned by the window.
class FrameAutosave : public QObject {
  Q_OBJECT
 public:
  // Returns the attached object; attaching a new name replaces the old one.
  static FrameAutosave* attach(QWidget* window, const QString& name);
  static FrameAutosave* of(QWidget* window);
  // Whether a frame is stored under the name.
  static bool hasSavedFrame(const QString& name);

  const QString& name() const { return name_; }
  void save();
  bool restore();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FrameAutosave(QWidget* window, QString name);
  QWidget* window_;
  QString name_;
};

}  // namespace platform
