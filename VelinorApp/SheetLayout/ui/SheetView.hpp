#pragma once
#include "VelinorApp/SheetLayout/SheetViewModel.hpp"
#include "platform/ui/Responder.hpp"
#include "platform/ui/UndoManager.hpp"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <tuple>

class QMenu;

namespace app {

class EyedropperBadgeView;

// The sheet canvas of the print layout window: draws the model y up and
// forwards pointer, key, menu and drop events to it. Lives in a scroll area.
class SheetView : public QWidget, public SheetViewHost, public platform::Responder {
  Q_OBJECT

 public:
  explicit SheetView(QWidget* parent = nullptr);
  ~SheetView() override;

  static SheetDocument makeDefaultDocument() { return SheetViewModel::makeDefaultDocument(); }

  SheetViewModel& model() { return model_; }
  const SheetViewModel& model() const { return model_; }

  // The undo stack steps go to; none means edits are made without steps.
  void setUndoManager(platform::UndoManager* undoManager);
  platform::UndoManager* undoManager() const { return undoManager_; }
  // A second widget that counts as the sheet's keyboard focus (the image table).
  QPointer<QWidget> alliedKeyView;
  bool isKeyFocused() const;

  // Sizes the view inside its scroll area for the zoom mode.
  void updateFrameSize();
  void setEyedropperEnabled(bool enabled);

  // The image menu offers "Assign Profile…" only with a profile feature on.
  bool showsAssignProfile = true;
  QPointer<QMenu> lastContextMenu;
  QMenu* imageContextMenu();
  QMenu* emptySheetMenu();
  // Table keys the controller passes on while the image table has focus.
  bool handleTableKey(QKeyEvent* event);

  // SheetViewHost
  void setNeedsDisplay() override;
  void setNeedsDisplayInRect(const Rect& viewRect) override;
  bool registerUndo(const std::string& actionName, std::function<void()> action) override;
  void noteRecentDocument(const std::filesystem::path& url) override;
  void noteRecentDocuments(const std::vector<std::filesystem::path>& urls) override;

  // Responder
  bool respondsTo(std::string_view selector) const override;
  void perform(std::string_view selector) override;
  bool validate(std::string_view selector) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Point yUp(QPointF widgetPoint) const;
  void refreshScreenFacts();
  void drawSheet(QPainter& painter, const Rect& dirty);
  void drawGuides(QPainter& painter);
  void drawImage(QPainter& painter, const PlacedImage& image, const Rect& dirty);
  void drawRegistrationMarks(QPainter& painter);
  void drawMarquee(QPainter& painter, const Rect& marquee);
  void drawRulers(QPainter& painter);
  Rect visibleRect() const;

  // Drawing caches: the paper with its soft shadow for one paper size, and each
  // preview scaled to the size it is drawn at (rebuilt when either changes).
  QImage guidesLayer_;
  std::tuple<QSize, QRectF, int> guidesKey_;
  QImage paperImage_;
  QSize paperImageSize_;
  struct ScaledPreview {
    std::weak_ptr<const platform::Bitmap> source;
    QSize size;
    QImage image;
  };
  std::map<const platform::Bitmap*, ScaledPreview> scaledPreviews_;
  const QImage& scaledPreview(const std::shared_ptr<const platform::Bitmap>& preview, QSize size);

  SheetViewModel model_;
  QPointer<platform::UndoManager> undoManager_;
  EyedropperBadgeView* eyedropperBadge_ = nullptr;
  bool pressed_ = false;
  QPointer<QWidget> observedScroll_;
};

}  // namespace app
