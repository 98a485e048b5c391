#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace platform {

// Keeps a window's frame under a name ("SorvanePrintLayoutWindow") in the
// user's configuration folder ("Velinor/WindowFrames.conf"): attaching
// restores the saved frame when there is one; a move or resize saves it
// shortly after (once per burst), hiding or closing at once. Owned by the
// window.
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
  // Moves and resizes come in bursts while the user drags; one write each.
  QTimer* pending_;
};

}  // namespace platform
