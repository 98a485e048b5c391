#pragma once
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/UndoManagerOwner.hpp"

#include <QMainWindow>

#include <memory>

namespace platform {

class MainMenu;

// The window every scene is shown in: its controller widget as the central
// widget, the application's menu model mirrored into its menu bar, and its
// own undo manager. It takes the controller's window title (and its later
// changes) and opens within its screen's available area. A window is
// destroyed when closed unless it was told to hide instead (the single
// shared panels).
class SceneWindow : public QMainWindow, public UndoManagerOwner {
  Q_OBJECT
 public:
  explicit SceneWindow(std::unique_ptr<QWidget> controller, QWidget* parent = nullptr);
  SceneWindow(std::unique_ptr<QWidget> controller, MainMenu& menu, QWidget* parent = nullptr);

  QWidget* controller() const { return centralWidget(); }
  template <class Controller>
  Controller* controllerAs() const {
    return dynamic_cast<Controller*>(centralWidget());
  }
  // The scene window holding the widget, or null.
  static SceneWindow* containing(QWidget* widget);

  UndoManager* undoManager() override { return &undo_; }

  // Closing only hides the window.
  void setHidesOnClose(bool hides);
  bool hidesOnClose() const { return hidesOnClose_; }
  // Sizes the window so its content area has that size.
  void setContentSize(QSize size);
  // Grows a shown window to the height its content prefers, as far as its
  // screen's available area allows.
  void growToPreferredHeight();
  // Restores and keeps the frame under that name (see FrameAutosave).
  void setFrameAutosaveName(const QString& name);
  // Shows, raises and activates the window.
  void bringToFront();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Shrinks and moves the window so its frame lies in the screen's available
  // area; a window nothing has placed is centred there.
  void fitOnScreen();
  QSize decorations() const;
  QMargins frameMarginsNow() const;
  // Fits the window again when its frame's decorations are no longer those
  // it was fitted with; whether it did, with a frame.
  bool refitForNewFrame();
  // A window nothing has placed, opened while another of its kind is shown,
  // goes down and right of that one rather than on top of it.
  void cascade(QRect& placed, const QRect& available);
  UndoManager undo_;
  bool hidesOnClose_ = false;
  bool placed_ = false;
  // The frame's decorations the window was last fitted with. A window
  // manager frames a window only after it is shown, so the first fit
  // reserves none and the window is fitted again once they are known.
  QSize fittedDecorations_;
};

}  // namespace platform
