/*
 * Turns mouse, key, wheel and drop events into changes of the view model and colour readings, and
 * paints the result. Event positions are first converted to view points with y up, which the model
 * maps to image pixels for the sampler. Readings, corner clicks and Escape leave as notifications
 * sent by this view, while a grid run is asked for by signal. The model holds zoom, pan and the
 * dragged rectangle, so handlers change it and then request a repaint.
 */
#include "VelinorApp/ScannedTarget/ui/SampleAreaView.hpp"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/core/NotificationCenter.hpp"
#include "platform/ui/Cursors.hpp"
#include "platform/ui/FileDrag.hpp"

namespace app {

using platform::Point;
using shared::SampleMode;

SampleAreaView::SampleAreaView(QWidget* parent) : QWidget(parent) {
  setObjectName("sampleArea");
  // Key events need focus, which a click gives; `mousePressEvent` asks for it as well.
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(320, 240);
  // Goes through the setter so that cursor and mouse tracking agree with the model's mode from the
  // start.
  setSampleMode(SampleMode::eyedropper);
}

// Keeps cursor and tracking in step with the mode. It does not touch `model.isInDeSkewMode`, which
// `mousePressEvent` checks separately.
void SampleAreaView::setSampleMode(SampleMode mode) {
  model.sampleMode = mode;
  // Pointer moves are only wanted while the eyedropper follows them.
  setMouseTracking(mode == SampleMode::eyedropper);
  if (mode == SampleMode::eyedropper) setCursor(platform::Cursors::eyedropper());
  else if (mode == SampleMode::deSkew) setCursor(Qt::CrossCursor);
  else unsetCursor();
  update();
}

void SampleAreaView::configureImageDrop(std::vector<std::string> extensions,
                                        std::function<void(const std::filesystem::path&)> onDrop) {
  acceptedDropExtensions_ = std::move(extensions);
  onImageDropped_ = std::move(onDrop);
  setAcceptDrops(true);
}

// The first local file of an accepted type, in the drag's order.
std::optional<std::filesystem::path> SampleAreaView::acceptedDrop(const QMimeData* data) const {
  for (const auto& file : platform::FileDrag::files(data))
    if (platform::FileDrag::anyAccepted({file}, acceptedDropExtensions_)) return file;
  return std::nullopt;
}

void SampleAreaView::dragEnterEvent(QDragEnterEvent* event) {
  // Decided once per drag and remembered: the move events and the highlight in `paintEvent` rely
  // on this flag.
  isReceivingImageDrop_ = acceptedDrop(event->mimeData()).has_value();
  if (isReceivingImageDrop_) event->acceptProposedAction();
  else event->ignore();
  update();
}

void SampleAreaView::dragMoveEvent(QDragMoveEvent* event) {
  if (isReceivingImageDrop_) event->acceptProposedAction();
  else event->ignore();
}

void SampleAreaView::dragLeaveEvent(QDragLeaveEvent*) {
  isReceivingImageDrop_ = false;
  update();
}

void SampleAreaView::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the highlight has to be taken down here, before any
  // early return.
  isReceivingImageDrop_ = false;
  update();
  // Looked up again because the drag kept only a flag, not the file.
  const auto file = acceptedDrop(event->mimeData());
  if (!file || !onImageDropped_) return event->ignore();
  event->acceptProposedAction();
  onImageDropped_(*file);
}

// The bitmap may be smaller than `imageSize`, as a reduced display copy is. Layout and coordinates
// follow `imageSize`, and painting stretches the bitmap into the fitted frame.
void SampleAreaView::setDisplayImage(QImage image, DisplaySize imageSize) {
  image_ = std::move(image);
  model.sampleImageSize = imageSize;
  refreshLayout();
}

void SampleAreaView::refreshLayout() {
  // The area comes first because the frame is fitted to it; the scalar and the display geometry
  // are refreshed once both are current.
  model.displayAreaSize = {static_cast<double>(width()), static_cast<double>(height())};
  model.actualImageFrame = SampleAreaModel::aspectFitImageFrame(model.sampleImageSize, model.displayAreaSize);
  model.updateScalar();
  model.updateDisplayGeometry();
  update();
}

void SampleAreaView::clearMarkers() {
  markers_.clear();
  update();
}

// Qt counts y downwards, the model upwards. In a view 400 high, widget y = 100 is view y = 300;
// the same subtraction undoes it in `widgetPoint`.
Point SampleAreaView::viewPoint(QPointF p) const { return {p.x(), height() - p.y()}; }
QPointF SampleAreaView::widgetPoint(Point p) const { return {p.x, height() - p.y}; }

// The sender is this view's pointer, so observers can tell several sample areas apart.
void SampleAreaView::post(const char* name, std::map<std::string, std::any> userInfo) {
  platform::NotificationCenter::defaultCenter().post(name, std::any(this), std::move(userInfo));
}

// Click and hover read the same 3 x 3 pixels and differ only in the notification posted. Without
// an image, or when the model gives no box for the point, nothing is read or posted.
void SampleAreaView::sampleEyedropper(Point view, bool taken) {
  if (!sampler.ciSampleImage) return;
  const auto box = model.eyedropperBox(view);
  if (!box) return;
  // Origin and size must both be set before `updateSample`, and `colorSample` is read only after
  // it.
  sampler.sampleOrigin = {box->x, box->y};
  sampler.sampleSize = {3, 3};
  sampler.updateSample();
  post(taken ? eyedropperSampleTaken : eyedropperLiveReadout, {{"colorInfo", std::any(sampler.colorSample)}});
}

// Reads the boxes in the order the grid returns them, with one notification for each. The old
// markers go even when a missing grid, rectangle or image ends the call early.
void SampleAreaView::sampleGrid() {
  markers_.clear();
  const auto area = model.sampleRectangle();
  if (!grid || !area || !sampler.ciSampleImage) return;
  for (const auto& box : grid->sampleBoxes(*area)) {
    sampler.sampleOrigin = {box.x, box.y};
    sampler.sampleSize = {box.width, box.height};
    sampler.updateSample();
    markers_.push_back(box);
    // `std::any` takes a copy, so a reading already posted is not changed when the sampler moves
    // on to the next box.
    post(patchSampleUpdated, {{"colorInfo", std::any(sampler.colorSample)}});
  }
  update();
}

void SampleAreaView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const Point v = viewPoint(event->position());
  if (model.isInDeSkewMode) {
    // Corners are sent in image pixels, so later zooming or resizing does not move them on the
    // picture.
    if (sampler.ciSampleImage) post(perspectiveCornerClicked, {{"point", std::any(model.imagePoint(v))}});
    return;
  }
  if (model.sampleMode == SampleMode::eyedropper) {
    sampleEyedropper(v, true);
    return;
  }
  model.press(v, event->modifiers().testFlag(Qt::AltModifier));
  update();
}

void SampleAreaView::mouseMoveEvent(QMouseEvent* event) {
  const Point v = viewPoint(event->position());
  // Moves without a button arrive only while tracking is on. With a button down, the move goes to
  // the model as a drag in every mode.
  if (event->buttons() == Qt::NoButton) {
    if (model.sampleMode == SampleMode::eyedropper) sampleEyedropper(v, false);
    return;
  }
  model.drag(v, spaceHeld_);
  update();
}

void SampleAreaView::mouseReleaseEvent(QMouseEvent* event) {
  // The model decides what the finished gesture means; here that answer is only carried out.
  const auto action = model.release(viewPoint(event->position()));
  update();
  if (action == SampleAreaModel::ReleaseAction::sampleRectangle) {
    const auto r = model.sampleRectangle();
    if (!r || !sampler.ciSampleImage) return;
    sampler.sampleOrigin = {r->x, r->y};
    sampler.sampleSize = {r->width, r->height};
    sampler.updateSample();
    post(patchSampleUpdated, {{"colorInfo", std::any(sampler.colorSample)}});
  } else if (action == SampleAreaModel::ReleaseAction::runGrid) {
    markers_.clear();
    // The grid is not read here: `sampleGrid` does that when called, and fills the markers again.
    emit gridRequested();
  }
}

void SampleAreaView::keyPressEvent(QKeyEvent* event) {
  // On macOS Qt reports the Command key as this modifier by default. Keys not listed fall through,
  // so Escape and Space still work with it held.
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    switch (event->key()) {
      case Qt::Key_Equal:
      case Qt::Key_Plus: model.zoomIn(); return update();
      case Qt::Key_Minus:
      case Qt::Key_Underscore: model.zoomOut(); return update();
      case Qt::Key_0:
      case Qt::Key_9: model.resetZoom(); return update();
      case Qt::Key_1: model.zoomToActualSize(); return update();
      default: break;
    }
  }
  if (event->key() == Qt::Key_Space) {
    spaceHeld_ = true;
    return;  // the event goes no further
  }
  if (event->key() == Qt::Key_Escape) {
    // The model gets the first chance to use Escape. Only when it declines is the calibration or
    // de-skew notified, and in the other modes the key goes on to the base class.
    if (model.escape()) {
      update();
      return;
    }
    if (model.sampleMode == SampleMode::calibration) return post(calibrationEscapePressed);
    if (model.sampleMode == SampleMode::deSkew) return post(deSkewEscapePressed);
  }
  QWidget::keyPressEvent(event);
}

void SampleAreaView::keyReleaseEvent(QKeyEvent* event) {
  // Holding a key can produce repeated release and press pairs; skipping the repeats keeps
  // `spaceHeld_` true through a drag until the key really goes up.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) spaceHeld_ = false;
  QWidget::keyReleaseEvent(event);
}

// A usual wheel notch reports an angle delta of 120, which becomes a step of 15.
void SampleAreaView::wheelEvent(QWheelEvent* event) {
  // Pixel deltas where the device gives them, else the wheel's eighths of a degree.
  const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 8.0 : QPointF(event->pixelDelta());
  // y up: scrolling up (a positive delta) moves the pan upwards too.
  model.scroll(delta.x(), delta.y(), event->modifiers().testFlag(Qt::ControlModifier), viewPoint(event->position()));
  update();
}

void SampleAreaView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The rectangle was drawn for the old fit; its markers keep their pixels.
  model.clearRectangle();
  refreshLayout();
}

// Later drawing covers earlier: picture, markers, dragged rectangle, drop highlight, then the
// corner overlay.
void SampleAreaView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const auto& f = model.actualImageFrame;
  const auto rectFor = [this](const platform::Rect& viewRect) {
    // View rectangles start at their bottom edge, Qt's at the top, hence the added height. In a
    // view 400 high, y = 100 with height 50 has its top at widget y = 250.
    const QPointF topLeft = widgetPoint({viewRect.x, viewRect.y + viewRect.height});
    return QRectF(topLeft, QSizeF(viewRect.width, viewRect.height));
  };
  if (!image_.isNull()) p.drawImage(rectFor(f), image_);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::green, 1));
  // Markers are kept in image pixels and converted at each paint, so they follow zoom and pan.
  for (const auto& m : markers_) {
    const Point o = model.viewPoint({m.x, m.y});
    p.drawRect(rectFor({o.x, o.y, m.width * model.scalar, m.height * model.scalar}));
  }
  // Either side is enough, so a drag along a single axis still shows as a line.
  if (model.displaySampleSize.width > 0 || model.displaySampleSize.height > 0) {
    p.setPen(QPen(model.sampleMode == SampleMode::calibration ? Qt::cyan : Qt::red, 1.5));
    p.drawRect(rectFor({model.displaySampleOrigin.x, model.displaySampleOrigin.y, model.displaySampleSize.width,
                        model.displaySampleSize.height}));
  }
  if (isReceivingImageDrop_) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().highlight(), 4));
    // The 4 wide pen reaches 2 to each side of its path; the inset of 3 keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 6, 6);
  }
  if (perspectiveOverlayPoints && !perspectiveOverlayPoints->empty()) drawPerspectiveOverlay(p, *perspectiveOverlayPoints);
}

void SampleAreaView::drawPerspectiveOverlay(QPainter& p, const std::vector<Point>& points) const {
  static const char* const labels[] = {"TL", "TR", "BR", "BL"};
  const QColor green(Qt::green);
  QColor fill = green;
  fill.setAlphaF(0.5);
  // The line thins as the zoom grows: 2 at zoom 1, 1 at zoom 2. The marks keep their radius of 8.
  const double stroke = 2 / model.zoomLevel;
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  QPolygonF path;
  // Stops at four, the number of labels; each label goes by the point's position in the list.
  for (std::size_t i = 0; i < points.size() && i < 4; ++i) {
    const Point d = model.viewPoint(points[i]);
    const QPointF c = widgetPoint(d);
    path << c;
    p.setPen(QPen(green, stroke));
    p.setBrush(fill);
    p.drawEllipse(c, 8.0, 8.0);
    // Beside the mark, 12 points right of it; on its left where the view
    // would cut the label off.
    if (c.x() + 42 <= width()) p.drawText(QRectF(c.x() + 12, c.y() - 10, 30, 20), Qt::AlignLeft | Qt::AlignVCenter, labels[i]);
    else p.drawText(QRectF(c.x() - 42, c.y() - 10, 30, 20), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
  }
  // Two or three points give an open line, the fourth closes the outline, and a single point shows
  // only its mark.
  if (path.size() >= 2) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(green, stroke));
    if (path.size() == 4) p.drawPolygon(path);
    else p.drawPolyline(path);
  }
}

}  // namespace app
