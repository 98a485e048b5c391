/*
 * Shows a print sheet and turns Qt's paint, mouse, key, menu and drop events into calls on the
 * view model, which holds the document, selection and zoom. Qt counts y downwards while the model
 * counts it upwards, so points and rectangles are flipped on their way in and out, and the painter
 * is flipped while drawing. Painting works from back to front and keeps the paper's shadow, the
 * guides and the scaled previews as ready images between repaints. The model measures with the
 * view's size and screen facts, so these are refreshed before it is asked for a frame size.
 */
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"

#include "VelinorApp/SheetRendering/SheetMarks.hpp"
#include "VelinorApp/Sheets/TrimMarks.hpp"
#include "VelinorApp/Sheets/ui/EyedropperBadgeView.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/Cursors.hpp"
#include "platform/ui/DrawingStyles.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/UndoManagerOwner.hpp"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <new>
#include <numbers>

namespace app {

namespace {

// These rectangles are y up like the flipped painter, so QRectF's top() is the lower edge on
// screen and bottom() the upper one. The drawing code below relies on that throughout.
QRectF q(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
Rect fromQ(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Multiplies the colour's own alpha instead of replacing it: a colour at 0.5 asked for 0.6 comes
// out at 0.3.
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a * c.alphaF()));
  return c;
}

const QColor systemGray{142, 142, 147};
const QColor systemRed{255, 59, 48};

// The painter is flipped (y up), so text is drawn in a locally un-flipped frame.
void drawTextUp(QPainter& p, const QString& text, QPointF at, const QFont& font, const QColor& color) {
  // The point given is the bottom left of the text, not its baseline. After the second flip y runs
  // down again, so minus the descent lifts the baseline and leaves room for letters that hang
  // below it.
  p.save();
  p.translate(at);
  p.scale(1, -1);
  p.setFont(font);
  p.setPen(color);
  p.drawText(QPointF(0, -QFontMetricsF(font).descent()), text);
  p.restore();
}

QFont systemFont(double size, QFont::Weight weight = QFont::Normal) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setPointSizeF(size);
  f.setWeight(weight);
  return f;
}

}  // namespace

SheetView::SheetView(QWidget* parent) : QWidget(parent), model_(this) {
  setObjectName("sheetView");
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setMinimumSize(200, 200);
}

// Undo actions are registered with this view as their target, so they must leave the manager
// before the view is gone, or a later undo would run them on a destroyed object.
SheetView::~SheetView() {
  if (undoManager_) undoManager_->removeAllActions(this);
}

// Moving to another manager, or to null, first takes this view's actions out of the old one.
// Setting the same manager again keeps its history.
void SheetView::setUndoManager(platform::UndoManager* undoManager) {
  if (undoManager_ && undoManager_ != undoManager) undoManager_->removeAllActions(this);
  undoManager_ = undoManager;
}

// Asks the window for its focus widget rather than calling hasFocus(), so the answer holds even
// while the window is not the active one. Focus in the allied view counts as focus here.
bool SheetView::isKeyFocused() const {
  if (!window()) return false;
  QWidget* focus = window()->focusWidget();
  return focus && (focus == this || (alliedKeyView && focus == alliedKeyView.data()));
}

// With a height of 700, a pointer 100 below the top edge becomes y = 600.
Point SheetView::yUp(QPointF p) const { return {p.x(), height() - p.y()}; }

// Gives the model the view's size, pixel ratio and screen width. There is no window handle until
// the native window exists, so the ratio may be unset and the primary screen stands in. A screen
// that reports no physical width clears both width values together, so the model never pairs a new
// one with an old one.
void SheetView::refreshScreenFacts() {
  model_.boundsSize = {static_cast<double>(width()), static_cast<double>(height())};
  QWindow* handle = window() ? window()->windowHandle() : nullptr;
  model_.backingScaleFactor = handle ? std::optional<double>(handle->devicePixelRatio()) : std::nullopt;
  QScreen* screen = handle ? handle->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen && screen->physicalSize().width() > 0) {
    model_.screenWidthPoints = screen->geometry().width();
    model_.screenWidthMillimetres = screen->physicalSize().width();
  } else {
    model_.screenWidthPoints.reset();
    model_.screenWidthMillimetres.reset();
  }
}

// Sizes the view to what the model wants for the visible area. A scroll area's content is a child
// of its viewport, hence the two steps up to find it; outside a scroll area the size is left
// alone. Fractions round up, so 800.2 becomes 801 and no edge is cut off.
void SheetView::updateFrameSize() {
  refreshScreenFacts();
  auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
  if (!scroll) {
    update();
    return;
  }
  const QSize clip = scroll->viewport()->size();
  const Size target = model_.frameSize({static_cast<double>(clip.width()), static_cast<double>(clip.height())});
  const QSize size(static_cast<int>(std::ceil(target.width)), static_cast<int>(std::ceil(target.height)));
  if (size != this->size()) resize(size);
  // The resize changed the bounds the model was told of above, and Qt puts off the resize event of
  // a hidden widget, so the facts are read again here before the repaint.
  refreshScreenFacts();
  update();
}

void SheetView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
    // Rulers stay at the visible edges while scrolling.
    scroll->viewport()->removeEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    // A view can be shown many times; the remembered scroll area keeps its scroll bars from being
    // connected again on each show.
    if (!observedScroll_ || observedScroll_ != scroll) {
      observedScroll_ = scroll;
      connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
      connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }
  }
  // The top-level window is looked up on show, when the view sits in its final place. A manager
  // that was set beforehand is kept.
  if (!undoManager_)
    if (auto* owner = dynamic_cast<platform::UndoManagerOwner*>(window())) setUndoManager(owner->undoManager());
  updateFrameSize();
}

// Watches the scroll area's viewport, so a new window size refits the sheet. The event is passed
// on, as the viewport still needs it.
bool SheetView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) updateFrameSize();
  return QWidget::eventFilter(watched, event);
}

// Only refreshes the facts. Refitting belongs to updateFrameSize, which itself resizes the view
// and so leads back here.
void SheetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshScreenFacts();
}

void SheetView::setNeedsDisplay() { update(); }

// The rectangle comes y up. In a view 700 high, y = 100 with height 50 gives a Qt top of 550.
// Rounding goes outwards, so partly covered pixels are repainted as well.
void SheetView::setNeedsDisplayInRect(const Rect& r) {
  update(QRectF(r.x, height() - r.maxY(), r.width, r.height).toAlignedRect());
}

// Returns false without a manager, and the action is then dropped. The name is set after
// registering so that it applies to the group holding this action.
bool SheetView::registerUndo(const std::string& actionName, std::function<void()> action) {
  if (!undoManager_) return false;
  undoManager_->registerUndo(this, std::move(action));
  undoManager_->setActionName(actionName);
  return true;
}

void SheetView::noteRecentDocument(const std::filesystem::path& url) {
  platform::RecentDocuments::shared().noteNewRecentDocument(url);
}

void SheetView::noteRecentDocuments(const std::vector<std::filesystem::path>& urls) {
  platform::RecentDocuments::shared().noteNewRecentDocuments(urls);
}

Rect SheetView::visibleRect() const {
  // QRect's bottom() is the last row inside the rectangle, hence the extra 1: in a view 700 high,
  // rows 100 to 399 give y = 700 - 399 - 1 = 300. When nothing is visible the whole view is
  // returned.
  const QRect visible = visibleRegion().boundingRect();
  if (visible.isEmpty()) return {0, 0, static_cast<double>(width()), static_cast<double>(height())};
  return {static_cast<double>(visible.x()), static_cast<double>(height() - visible.bottom() - 1),
          static_cast<double>(visible.width()), static_cast<double>(visible.height())};
}

// MARK: drawing

void SheetView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect r = event->rect();
  const Rect dirty{static_cast<double>(r.x()), static_cast<double>(height() - r.y() - r.height()),
                   static_cast<double>(r.width()), static_cast<double>(r.height())};
  // From here y = 0 is the view's lower edge and y grows upwards, matching the model's view
  // coordinates. The dirty rectangle above is converted by hand to the same system.
  painter.translate(0, height());
  painter.scale(1, -1);
  try {
    drawSheet(painter, dirty);
  } catch (const std::bad_alloc&) {
    // Short of memory this once (an add may have just taken it): the next
    // repaint draws the sheet, and the window goes on.
  }
}

// The order is the stacking order: background, paper, printable area, guides, images, marks,
// marquee, rulers. The rulers come last so that they cover whatever is scrolled beneath them.
void SheetView::drawSheet(QPainter& p, const Rect& dirty) {
  const SheetDocument& doc = model_.document();
  const Size paper = doc.layout.paperSize;
  p.fillRect(q(dirty), platform::SemanticColors::windowBackground());
  const QRectF paperRect = q(model_.sheetToView({0, 0, paper.width, paper.height}));
  const int margin = 20;
  // Rounding to whole pixels means tiny changes of the paper rectangle do not remake the shadow.
  // The image is 20 wider on each side to hold the blur: paper of 612 by 792 gives 652 by 832.
  const QSize paperSize(static_cast<int>(std::lround(paperRect.width())), static_cast<int>(std::lround(paperRect.height())));
  if (paperSize != paperImageSize_ && !paperSize.isEmpty()) {
    // Blurring the shadow is the dearest part of a repaint, so it is made once per size.
    paperImageSize_ = paperSize;
    paperImage_ = QImage(paperSize + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    paperImage_.fill(Qt::transparent);
    QPainter shadow(&paperImage_);
    QPainterPath path;
    path.addRect(QRectF(margin, margin, paperSize.width(), paperSize.height()));
    platform::DrawingStyles::fillWithShadow(shadow, path, Qt::white, {{0, 2}, 8, QColor(0, 0, 0, 89)});
  }
  if (!paperSize.isEmpty()) {
    p.save();
    // The stored image has its top row first, so it is drawn without the flip. The paper's
    // bottom() is its upper edge here, and height() minus that is its distance from the top of the
    // view.
    p.resetTransform();
    p.drawImage(QPointF(paperRect.left() - margin, height() - paperRect.bottom() - margin), paperImage_);
    p.restore();
  }
  p.setPen(platform::DrawingStyles::dashedPen(alpha(systemGray, 0.6), 1, {4, 3}));
  p.setBrush(Qt::NoBrush);
  p.drawRect(q(model_.sheetToView(doc.layout.imageableBounds)));
  if (model_.showRulerGuides) {
    // The guides change only with the paper's place, the zoom and the units:
    // they are drawn once into a layer and blitted after.
    const auto key = std::make_tuple(size(), paperRect, static_cast<int>(model_.units));
    // The view's own size is part of the key because the layer is as large as the view.
    if (key != guidesKey_) {
      guidesKey_ = key;
      guidesLayer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      guidesLayer_.fill(Qt::transparent);
      QPainter layer(&guidesLayer_);
      layer.translate(0, height());
      layer.scale(1, -1);
      drawGuides(layer);
    }
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(0, 0), guidesLayer_);
    p.restore();
  }
  // Document order is stacking order: later images cover earlier ones.
  for (const auto& image : doc.images) drawImage(p, image, dirty);
  if (doc.layout.showRegistrationMarks) drawRegistrationMarks(p);
  if (const auto& marquee = model_.marqueeRectSheet()) drawMarquee(p, *marquee);
  if (model_.showRulerGuides) drawRulers(p);
}

// Scaled copies are kept by bitmap address, one size for each. An address can be reused after a
// bitmap is freed, so dead entries are dropped first and the weak pointer must still lead to this
// very bitmap. Use the returned reference before the next call, which may erase or replace the
// image.
const QImage& SheetView::scaledPreview(const std::shared_ptr<const platform::Bitmap>& preview, QSize size) {
  std::erase_if(scaledPreviews_, [](const auto& item) { return item.second.source.expired(); });
  auto& cached = scaledPreviews_[preview.get()];
  if (cached.source.lock() != preview || cached.size != size) {
    cached.source = preview;
    cached.size = size;
    cached.image = platform::BitmapImage::wrap(*preview)
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return cached.image;
}

void SheetView::drawGuides(QPainter& p) {
  const Size paper = model_.document().layout.paperSize;
  if (!(paper.width > 0) || !(paper.height > 0)) return;
  const auto t = model_.sheetToViewTransform();
  const bool metric = model_.units == SheetUnits::metric;
  // In points, 28.35 is one centimetre (72 / 2.54) with a minor line each half; otherwise the
  // steps are one inch and a quarter inch. drawRulers uses the same steps, so change both together
  // or ticks and guides part ways.
  const double major = metric ? 28.346456692913385 : 72;
  const double minor = metric ? 14.173228346456693 : 18;
  const double h = height();
  // Lines start one step in and stop just short of the far edge, so none falls on the paper's
  // border: at a width of 612 and a step of 18 the last is at 594, as 612 is not below 611.99. The
  // y values are flipped by hand because the painter's transform is reset below.
  auto lines = [&](double d, double width, double a) {
    QVector<QLineF> segments;
    for (double x = d; x < paper.width - 0.01; x += d) {
      const Point a0 = t.apply({x, 0}), a1 = t.apply({x, paper.height});
      segments.append(QLineF(a0.x, h - a0.y, a1.x, h - a1.y));
    }
    for (double y = d; y < paper.height - 0.01; y += d) {
      const Point a0 = t.apply({0, y}), a1 = t.apply({paper.width, y});
      segments.append(QLineF(a0.x, h - a0.y, a1.x, h - a1.y));
    }
    QPen pen(alpha(systemGray, a), width);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawLines(segments);
  };
  // Axis-parallel hairlines drawn in device space without antialiasing: through
  // the flipped transform they cost most of a repaint.
  p.save();
  p.resetTransform();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Minor lines go first, so the stronger major lines lie on top where the two coincide, at every
  // fourth quarter inch or every second half centimetre.
  lines(minor, 0.5, 0.18);
  lines(major, 1, 0.38);
  p.restore();
}

// Draws one image with its border, label, caption, warning, trim marks and selection, and skips it
// when its redraw area misses the dirty rectangle. Anything drawn further out must also lie within
// the model's redrawRect, or partial repaints will leave it cut off.
void SheetView::drawImage(QPainter& p, const PlacedImage& image, const Rect& dirty) {
  if (model_.redrawRect(image).intersection(dirty).isEmpty()) return;
  const SheetDocument& doc = model_.document();
  const SheetLayout& layout = doc.layout;
  const double s = model_.zoomScale();
  const Size paper = layout.paperSize;
  // P is the paper, A the printable area, T the placed frame, R the image itself and M the image
  // with its margins, all in view coordinates with y up.
  const QRectF P = q(model_.sheetToView({0, 0, paper.width, paper.height}));
  const QRectF A = q(model_.sheetToView(layout.imageableBounds));
  const QRectF T = q(model_.sheetToView(image.frame));
  const auto entry = model_.cache() ? model_.cache()->cachedEntry(image.sourceURL) : std::nullopt;
  const QRectF R = q(model_.imageRect(image, entry));
  const MarginInsets& m = image.margins;
  // y() is the lower edge, so the bottom margin is taken off there. With R at y = 100 and 200
  // high, margins of 10 below and 5 above and a zoom of 2, M starts at 80 and is 230 high.
  const QRectF M(R.x() - m.left * s, R.y() - m.bottom * s, R.width() + (m.left + m.right) * s,
                 R.height() + (m.top + m.bottom) * s);
  // Border width in view units: an eighth of an inch at a zoom of 2 gives 72 * 0.125 * 2 = 18.
  const double e = layout.borderInches > 0 ? 72 * layout.borderInches * s : 0;
  const bool crosshair = image.markStyle == TrimMarkStyle::crosshair;

  // Without a cached entry the frame shows a gray box with the file name. Border, label, caption
  // and trim marks wait for the entry, while the clipping warning and the selection are drawn
  // either way.
  if (!entry) {
    p.fillRect(T, QColor(85, 85, 85));  // the system's dark gray
    drawTextUp(p, QString::fromStdString(image.sourceURL.filename().string()), {T.left() + 4, T.top() + 4},
               systemFont(10), Qt::white);
  } else {
    p.save();
    // A mirrored preview moves (previewRect) but shows only where the image lies.
    p.setClipRect(P.intersected(R));
    if (auto preview = model_.previewImage(image, *entry)) {
      const QRectF shown = q(model_.previewRect(image, entry));
      const qreal ratio = devicePixelRatioF();
      // Scaled to device pixels so it stays sharp on dense screens: 300.5 wide at a ratio of 2
      // becomes 601. At least 1 keeps a tiny image from asking for an empty size.
      const QSize size(std::max(1, static_cast<int>(std::ceil(shown.width() * ratio))),
                       std::max(1, static_cast<int>(std::ceil(shown.height() * ratio))));
      // A reduced preview that would have to be enlarged prompts a request for the whole one; this
      // repaint still uses what is there.
      if (entry->previewReduced && (size.width() > preview->width || size.height() > preview->height))
        model_.askForWholePreview(image.sourceURL);
      // The painter is y up; images are stored top row first.
      p.translate(shown.left(), shown.bottom());
      p.scale(1, -1);
      p.drawImage(QRectF(0, 0, shown.width(), shown.height()), scaledPreview(preview, size));
    }
    p.restore();
    if (e > 0 || layout.showProfileLabels || image.chartCaption) {
      p.save();
      p.setClipRect(P);
      if (e > 0) {
        p.setPen(QPen(Qt::black, e));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its line, so the rectangle is grown by half the width. The border then
        // begins at the image's edge and covers none of it.
        p.drawRect(R.adjusted(-e / 2, -e / 2, e / 2, e / 2));
      }
      if (layout.showProfileLabels) {
        const QFont font = systemFont(std::max(5.0, 7 * s));
        const QString label = QString::fromStdString(profileLabelText(doc, image, model_.printConditionsLabel()));
        const QFontMetricsF metrics(font);
        const double tw = metrics.horizontalAdvance(label), th = metrics.height();
        const auto base = labelBaseline(fromQ(R), m, image.rotationQuarterTurns);
        const double gap = crosshair ? 11 * s : 4 * s;
        // Negative because it counts down from the label's base: past the border or the margin,
        // whichever is wider, then the gap and the text height. With no border, a side margin of
        // 9, a gap of 4 and text 10 high it is -23.
        const double y0 = -std::max(e, base.sideMargin * s) - gap - th;
        p.save();
        if (model_.showsMirrored(image)) {
          // Mirrors about the upright line x = cx: with cx = 100, a point at 130 lands at 70. It
          // is applied before the label's own move and turn, so it acts in view coordinates
          // whatever the rotation.
          const double cx = labelMirrorAxis(base, {-e, y0}, tw, th);
          p.translate(cx, 0);
          p.scale(-1, 1);
          p.translate(-cx, 0);
        }
        p.translate(base.origin.x, base.origin.y);
        p.rotate(base.angle * 180 / std::numbers::pi);
        drawTextUp(p, label, {-e, y0 + metrics.descent()}, font, Qt::black);
        p.restore();
      }
      if (image.chartCaption) {
        // top() is the lower edge here, and min picks the lower of the two, which matters when a
        // negative margin puts M inside the image. At a zoom of 1 with that edge at 200 and no
        // crosshair, the lines go at 181, 168 and so on.
        double y = std::min(M.top(), R.top()) - (crosshair ? 11 * s : 6 * s);
        const auto lines = image.chartCaption->lines(std::chrono::system_clock::now());
        for (std::size_t i = 0; i < lines.size(); ++i) {
          y -= 13 * s;
          QFont font("Helvetica Neue");
          font.setWeight(QFont::Thin);
          font.setPointSizeF(std::max(4.0, (i == 0 ? 11 : 8) * s));
          drawTextUp(p, QString::fromStdString(lines[i]), {R.left(), y}, font, Qt::black);
        }
      }
      p.restore();
    }
  }
  if (model_.showClippingWarning) {
    // Tints what lies on the paper but outside the printable area. The odd-even rule turns the
    // inner rectangle into a hole; with no overlap the whole visible part is tinted. Parts off the
    // paper are left out.
    const QRectF visible = R.intersected(P);
    const QRectF inside = visible.intersected(A);
    if (!visible.isEmpty() && inside != visible) {
      QPainterPath path;
      path.setFillRule(Qt::OddEvenFill);
      path.addRect(visible);
      if (!inside.isEmpty()) path.addRect(inside);
      p.fillPath(path, alpha(systemRed, 0.3));
    }
  }
  if (entry && image.markStyle != TrimMarkStyle::none) {
    p.save();
    p.setClipRect(P);
    QPainterPath path;
    for (const auto& segment : segments(image.markStyle, fromQ(M), s, 0)) {
      path.moveTo(segment.start.x, segment.start.y);
      path.lineTo(segment.end.x, segment.end.y);
    }
    p.setPen(QPen(Qt::black, std::max(0.5, (crosshair ? 0.75 : 0.25) * s)));
    p.drawPath(path);
    p.restore();
  }
  if (model_.selectedIDs().contains(image.id())) {
    const QColor accent = platform::SemanticColors::accent();
    const bool isAnchor = model_.anchorID() == image.id();
    p.setBrush(Qt::NoBrush);
    p.setPen(isAnchor ? QPen(accent, 1.5) : QPen(alpha(accent, 0.6), 1));
    p.drawRect(T);
    // Handles appear only when the anchor is the sole selected image; in a larger selection the
    // anchor just has a stronger outline.
    if (isAnchor && model_.selectedIDs().size() == 1) {
      p.setPen(QPen(accent, 1));
      p.setBrush(Qt::white);
      for (const auto& handle : SheetViewModel::handleRects(fromQ(T))) p.drawRect(q(handle));
      p.setBrush(Qt::NoBrush);
    }
    if (entry && (m.top != 0 || m.left != 0 || m.bottom != 0 || m.right != 0)) {
      p.setPen(platform::DrawingStyles::dashedPen(alpha(accent, 0.7), 1, {3, 3}));
      p.drawRect(M);
    }
  }
}

// Puts a cross diagonally off each corner of every image that has a cached entry, measured from
// outside the border. Centres lie 18 points out and arms reach 9, so 9 points stay clear between
// the mark and the corner.
void SheetView::drawRegistrationMarks(QPainter& p) {
  const SheetLayout& layout = model_.document().layout;
  const double s = model_.zoomScale();
  const double e = layout.borderInches > 0 ? 72 * layout.borderInches * s : 0;
  QPainterPath path;
  for (const auto& image : model_.document().images) {
    const auto entry = model_.cache() ? model_.cache()->cachedEntry(image.sourceURL) : std::nullopt;
    if (!entry) continue;
    const QRectF B = q(model_.imageRect(image, entry)).adjusted(-e, -e, e, e);
    const double d = 18 * s, arm = 9 * s;
    for (QPointF c : {QPointF(B.left() - d, B.top() - d), QPointF(B.right() + d, B.top() - d),
                      QPointF(B.left() - d, B.bottom() + d), QPointF(B.right() + d, B.bottom() + d)}) {
      path.moveTo(c.x() - arm, c.y());
      path.lineTo(c.x() + arm, c.y());
      path.moveTo(c.x(), c.y() - arm);
      path.lineTo(c.x(), c.y() + arm);
    }
  }
  p.setPen(QPen(Qt::black, std::max(0.5, 0.75 * s)));
  p.drawPath(path);
}

void SheetView::drawMarquee(QPainter& p, const Rect& marquee) {
  const QColor accent = platform::SemanticColors::accent();
  // Half a pixel inwards keeps the one-pixel outline within the marquee.
  const QRectF r = q(model_.sheetToView(marquee)).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillRect(r, alpha(accent, 0.15));
  p.setPen(QPen(alpha(accent, 0.9), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
}

void SheetView::drawRulers(QPainter& p) {
  // Rulers follow the visible part rather than the whole view, so they stay at its edges while the
  // sheet scrolls. Very small areas get none.
  const Rect V = visibleRect();
  if (!(V.width > 40) || !(V.height > 40)) return;
  const double band = SheetViewModel::rulerThickness;
  const QRectF left(V.x, V.y, band, V.height), top(V.x, V.maxY() - band, V.width, band);
  const QColor background = platform::SemanticColors::windowBackground();
  p.fillRect(left, background);
  p.fillRect(top, background);
  p.setPen(QPen(platform::SemanticColors::separator(), 1));
  p.drawLine(QPointF(top.left(), top.top() + 0.5), QPointF(top.right(), top.top() + 0.5));
  p.drawLine(QPointF(left.right() - 0.5, left.top()), QPointF(left.right() - 0.5, left.bottom()));
  const bool metric = model_.units == SheetUnits::metric;
  const double major = metric ? 28.346456692913385 : 72;
  const int subdivisions = metric ? 2 : 4;
  const double minor = major / subdivisions;
  const auto t = model_.sheetToViewTransform();
  const auto inverse = t.inverted();
  const double ph = model_.document().layout.paperSize.height;
  // In inches the lengths for i = 0 to 4 run 9, 4, 6, 4, 9: whole, quarter, half, quarter, whole.
  // In centimetres they alternate 9 and 4.
  auto length = [&](long i) { return i % subdivisions == 0 ? 9.0 : (i % 2 == 0 ? 6.0 : 4.0); };
  QPainterPath ticks;
  const QFont font = systemFont(8.5);
  const QColor numberColor = platform::SemanticColors::secondaryLabel();
  const double x0 = inverse.apply({V.x, 0}).x, x1 = inverse.apply({V.maxX(), 0}).x;
  // Starts at or before the visible edge: x0 = -30 with a step of 18 gives i = -2. Ticks under the
  // left ruler are then skipped. Labels count major units, so i = 8 in quarter inches reads 2.
  for (long i = static_cast<long>(std::floor(x0 / minor)); i * minor <= x1; ++i) {
    const double vx = t.apply({i * minor, 0}).x;
    if (vx <= left.right()) continue;
    ticks.moveTo(vx + 0.5, top.top());
    ticks.lineTo(vx + 0.5, top.top() + length(i));
    if (i % subdivisions == 0)
      drawTextUp(p, QString::fromStdString(platform::formatC("%g", i * minor / major)), {vx + 2.5, top.top() + 7}, font,
                 numberColor);
  }
  const double yTop = inverse.apply({0, V.maxY()}).y, yBottom = inverse.apply({0, V.y}).y;
  // The left ruler counts down from the paper's top edge, so sheet y is turned round: on paper 792
  // high, j = 4 in quarter inches lies at y = 720 and reads 1. Ticks beneath the top ruler are
  // skipped, which keeps the corner blank.
  for (long j = static_cast<long>(std::floor((ph - yTop) / minor)); j <= (ph - yBottom) / minor; ++j) {
    const double vy = t.apply({0, ph - j * minor}).y;
    if (vy >= top.top()) continue;
    ticks.moveTo(left.right() - length(j), vy + 0.5);
    ticks.lineTo(left.right(), vy + 0.5);
    if (j % subdivisions == 0)
      drawTextUp(p, QString::fromStdString(platform::formatC("%g", j * minor / major)), {left.left() + 2, vy - 11},
                 font, numberColor);
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(alpha(platform::SemanticColors::secondaryLabel(), 0.7), 1));
  p.drawPath(ticks);
  p.restore();
}

// MARK: events

void SheetView::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a gesture. The pressed flag ties later moves and the release to a
  // press that began in this view.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  pressed_ = true;
  const auto mods = event->modifiers();
  model_.mouseDown(yUp(event->position()), {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier)});
}

void SheetView::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_ && (event->buttons() & Qt::LeftButton)) {
    model_.mouseDragged(yUp(event->position()));
    return;
  }
  // Reached only when no drag is under way, so the readout never interferes with moving images.
  // The badge is made when first needed and hidden where there is nothing to read.
  if (!model_.eyedropperEnabled) return QWidget::mouseMoveEvent(event);
  const auto text = model_.eyedropperReadout(yUp(event->position()));
  if (text) {
    if (!eyedropperBadge_) eyedropperBadge_ = new EyedropperBadgeView(this);
    eyedropperBadge_->show(QString::fromStdString(*text), event->position(), this);
  } else if (eyedropperBadge_) {
    eyedropperBadge_->hide();
  }
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  model_.mouseUp();
}

void SheetView::leaveEvent(QEvent* event) {
  // No more moves arrive once the pointer is outside, so the badge would otherwise stay up.
  if (model_.eyedropperEnabled && eyedropperBadge_) eyedropperBadge_->hide();
  QWidget::leaveEvent(event);
}

void SheetView::setEyedropperEnabled(bool enabled) {
  const bool previous = model_.eyedropperEnabled;
  model_.eyedropperEnabled = enabled;
  // The model is told even when the value is unchanged; only the view's own work below is skipped
  // then.
  model_.eyedropperEnabledDidChange(previous);
  if (enabled == previous) return;
  if (!enabled && eyedropperBadge_) eyedropperBadge_->hide();
  // Without mouse tracking Qt sends moves only while a button is held, and the readout would not
  // follow a free pointer.
  setMouseTracking(enabled);
  if (enabled) setCursor(platform::Cursors::eyedropper());
  else unsetCursor();
}

namespace {

SheetViewModel::Key keyOf(int key) {
  using K = SheetViewModel::Key;
  switch (key) {
    case Qt::Key_Up: return K::up;
    case Qt::Key_Down: return K::down;
    case Qt::Key_Left: return K::left;
    case Qt::Key_Right: return K::right;
    case Qt::Key_Delete: return K::forwardDelete;
    case Qt::Key_Backspace: return K::backspace;
    case Qt::Key_Escape: return K::escape;
    // Qt's codes from Home to F35 also take in Page Up, Page Down and the modifier keys, so a bare
    // Shift counts as a function key. The arrows lie in this range too, but are caught above.
    default: return key >= Qt::Key_Home && key <= Qt::Key_F35 ? K::functionKey : K::other;
  }
}

}  // namespace

void SheetView::keyPressEvent(QKeyEvent* event) {
  // Qt flags keypad keys with a modifier of their own. It is removed so that the exact comparison
  // with Control below still holds; Ctrl+Shift with a letter fails it and goes to keyDown instead.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
    // Built from the key code because the event's text for Ctrl and a letter is a control
    // character. Ctrl+D gives "d".
    const std::string character(1, static_cast<char>('a' + (event->key() - Qt::Key_A)));
    if (isKeyFocused() && model_.performKeyEquivalent(character)) return;
    return QWidget::keyPressEvent(event);
  }
  if (model_.keyDown(keyOf(event->key()), mods.testFlag(Qt::ShiftModifier), event->isAutoRepeat())) return;
  QWidget::keyPressEvent(event);
}

// Lets a table pass its keys to the sheet; false means the key was not taken. Arrows are refused
// so that they remain with the caller. Letters come from the key code, other keys from their typed
// text.
bool SheetView::handleTableKey(QKeyEvent* event) {
  const auto mods = event->modifiers();
  std::string character = event->text().toLower().toStdString();
  if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
    character = std::string(1, static_cast<char>('a' + (event->key() - Qt::Key_A)));
  const auto key = keyOf(event->key());
  if (key == SheetViewModel::Key::up || key == SheetViewModel::Key::down || key == SheetViewModel::Key::left ||
      key == SheetViewModel::Key::right)
    return false;
  return model_.handleTableKey(key, character, mods.testFlag(Qt::MetaModifier), mods.testFlag(Qt::AltModifier),
                               mods.testFlag(Qt::ControlModifier));
}

// Each item sends its selector along the responder chain, starting at this view, so commands the
// view does not handle can be taken further up. The caller must see to deleting the menu, or it
// lives as long as the view.
QMenu* SheetView::imageContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("imageContextMenu");
  auto item = [&](const char* title, const char* selector) {
    QAction* action = menu->addAction(QString::fromUtf8(title));
    const std::string name = selector;
    connect(action, &QAction::triggered, this, [this, name] { platform::ResponderChain::send(name, this); });
  };
  item("Edit Image…", "editSelected:");
  menu->addSeparator();
  item("Rotate 90° Clockwise", "rotateSelectedClockwise:");
  item("Center Horizontally", "centerHorizontally:");
  item("Center Vertically", "centerVertically:");
  item("Center in Printable Area", "centerInPrintableArea:");
  if (showsAssignProfile) {
    menu->addSeparator();
    item("Assign Profile…", "assignProfile:");
  }
  menu->addSeparator();
  item("Duplicate", "duplicateSelected:");
  item("Delete", "delete:");
  return menu;
}

QMenu* SheetView::emptySheetMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName("emptySheetMenu");
  for (auto [title, selector] : {std::pair{"Add Images…", "addImages:"}, std::pair{"Auto-Arrange", "autoArrange:"}}) {
    QAction* action = menu->addAction(QString::fromUtf8(title));
    const std::string name = selector;
    connect(action, &QAction::triggered, this, [this, name] { platform::ResponderChain::send(name, this); });
  }
  return menu;
}

void SheetView::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // The model is asked first, as its answer decides which menu is built: a value means the click
  // was on an image.
  const bool onImage = model_.prepareContextMenu(yUp(event->pos())).has_value();
  QMenu* menu = onImage ? imageContextMenu() : emptySheetMenu();
  // popup() returns at once, so the menu has to outlive this call and deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  lastContextMenu = menu;
  menu->popup(event->globalPos());
}

void SheetView::dragEnterEvent(QDragEnterEvent* event) {
  // One usable image among the dragged files is enough to accept. Qt delivers no drop to a widget
  // that refused the drag.
  if (!SheetViewModel::droppedImageURLs(platform::FileDrag::files(event->mimeData())).empty()) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void SheetView::dropEvent(QDropEvent* event) {
  // The files are filtered again, so unsuitable ones in a mixed drop are left out.
  const auto urls = SheetViewModel::droppedImageURLs(platform::FileDrag::files(event->mimeData()));
  if (urls.empty()) return event->ignore();
  model_.addImages(urls, true);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// MARK: responder

bool SheetView::respondsTo(std::string_view selector) const { return selector == "delete:" || selector == "selectAll:"; }

// Handles just the two selectors that respondsTo claims; a new one has to be added in both places.
void SheetView::perform(std::string_view selector) {
  if (selector == "delete:") model_.deleteSelected();
  else if (selector == "selectAll:") model_.selectAllImages();
}

// Delete needs a selection. Any other selector passes, so Select All stays enabled on an empty
// sheet.
bool SheetView::validate(std::string_view selector) const {
  return selector != "delete:" || !model_.selectedIDs().empty();
}

}  // namespace app
