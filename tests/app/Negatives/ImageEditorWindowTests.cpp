/*
 * Drives the image editor through its scene and window, acting on it with mouse events, typed
 * text, button clicks and direct calls to the controller. The fixture loads a small synthetic
 * picture whose gray at a given column is known, so single preview pixels can be predicted.
 * Results are read from the model, the rendered preview, the edits collected through onChange and
 * the window's undo manager. Mouse drags and text commits are expected to land in these places
 * together, and a drag to count as one undo step however many changes it reports.
 */
#include "VelinorApp/CurveEditors/ui/LevelsSlider.hpp"
#include "VelinorApp/Negatives/ui/HoldToPreviewButton.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorPreviewView.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/Negatives/ui/ToneCurveEditorView.hpp"
#include "VelinorApp/Sheets/ui/EyedropperBadgeView.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/Negatives/WindowTestSupport.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

#include <set>

namespace {

using app::ImageEdits;
using app::ImageEditorViewController;
using negatives_test::child;
using platform::TestHarness;
using shared::CIELab;

// 100 × 50: a gray ramp over the left three quarters, white on the right.
platform::Image source() {
  platform::Bitmap b{100, 50, platform::PixelFormat::rgb8, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      // Integer division fixes the grays that later tests rely on: column 30 gives 30 * 255 / 75 =
      // 102, column 45 gives 153 and column 60 gives 204. The ramp ends at 251 in column 74, and
      // from column 75 the value is 255.
      const auto v = static_cast<std::uint8_t>(x < 75 ? x * 255 / 75 : 255);
      for (int c = 0; c < 3; ++c) b.data.push_back(v);
    }
  return platform::Image::fromBitmap(b);
}

std::vector<CIELab> warmRamp() {
  std::vector<CIELab> ramp;
  // Runs from L 95, a 1, b 4 at i = 0 to L 20, a 4, b 12 at i = 10. Since b is above a throughout,
  // grays toned with it come out with more red than blue.
  for (int i = 0; i < 11; ++i) ramp.emplace_back(95 - 7.5 * i, 1.0 + 0.3 * i, 4.0 + 0.8 * i);
  return ramp;
}

// Collects the distinct colours of a preview, so a test can tell a two-colour threshold picture
// from a continuous ramp by the size of the set.
std::set<QRgb> colors(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
  return seen;
}

void type(QWidget* controller, const char* field, const QString& text) {
  auto* edit = child<QLineEdit>(controller, field);
  edit->setText(text);
  // QLineEdit::setText does not emit editingFinished, so the commit that Enter or a loss of focus
  // would cause is raised by hand. Without it the controller would not be told that the entry is
  // complete.
  emit edit->editingFinished();
}

void hover(QWidget* view, QPointF at) {
  // A move with no button held is a hover, not a drag. sendEvent delivers it before returning, so
  // the badge can be checked right after the call.
  QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
}

class ImageEditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageEditorViewController::registerScene();
    auto controller = platform::SceneRegistry::shared().instantiateAs<ImageEditorViewController>(
        ImageEditorViewController::sceneName, ImageEditorViewController::identifier);
    ASSERT_NE(controller, nullptr);
    // The raw pointer is taken before ownership moves into the window below. It stays usable until
    // TearDown deletes the window.
    controller_ = controller.get();
    controller_->setSourcePreview(source());
    // Connected after the source is set, so changes_ starts with what the test itself causes. The
    // lambda captures the fixture, which outlives the window.
    controller_->onChange = [this](const ImageEdits& e) { changes_.push_back(e); };
    window_ = new platform::SceneWindow(std::move(controller));
    window_->resize(1000, 760);
    window_->show();
    // Lets pending show and layout events run, because the tests compute mouse positions from
    // widget sizes.
    TestHarness::pump();
  }
  void TearDown() override {
    // The window goes first, taking the controller with it. Emptying the registry then lets the
    // next SetUp register the scene afresh.
    delete window_;
    platform::SceneRegistry::shared().removeAll();
  }
  QImage preview() const { return controller_->previewImageView()->image(); }
  platform::UndoManager& undo() { return *window_->undoManager(); }

  ImageEditorViewController* controller_ = nullptr;
  platform::SceneWindow* window_ = nullptr;
  std::vector<ImageEdits> changes_;
};

TEST_F(ImageEditorWindowTest, NeutralEditsShowTheSourceAndResetThenMakesNoStep) {
  EXPECT_EQ(preview().size(), QSize(100, 50));
  // Column 90 lies in the white part and column 0 is the black start of the ramp, so both ends of
  // the range must pass through unchanged.
  EXPECT_EQ(QColor(preview().pixel(90, 10)).red(), 255);
  EXPECT_EQ(QColor(preview().pixel(0, 10)).red(), 0);
  child<QPushButton>(controller_, "resetButton")->click();
  EXPECT_FALSE(undo().canUndo());
  // Curve-point fields wait for a selected point.
  EXPECT_FALSE(child<QLineEdit>(controller_, "toneCurveInputTextField")->isEnabled());
  EXPECT_TRUE(child<QLineEdit>(controller_, "toneCurveOutputTextField")->text().isEmpty());
  EXPECT_TRUE(curveeditors_test::screenshot(window_, "image-editor"));
  EXPECT_EQ(controller_->windowTitle(), "Edit Image");
  child<QPushButton>(controller_, "doneButton")->click();
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(ImageEditorWindowTest, ASliderDragReportsEveryStepAndMakesOneUndoStep) {
  auto* slider = child<QSlider>(controller_, "brightnessSlider");
  // The middle of the slider is the neutral position, value 500 for brightness 0, so the press
  // lands on the handle and the drag to the right raises the brightness.
  const QPoint middle(slider->width() / 2, slider->height() / 2);
  TestHarness::dragMouse(slider, middle, middle + QPoint(60, 0), 6);
  TestHarness::pump();
  // At least four reports from a six-step drag show that changes are sent while the mouse moves,
  // not just at the release.
  ASSERT_GE(changes_.size(), 4u);
  const double dragged = controller_->model().brightness;
  EXPECT_GT(dragged, 0.05);
  EXPECT_EQ(changes_.back().brightness, dragged);
  EXPECT_EQ(undo().undoActionName(), "Adjust Image");
  EXPECT_GT(QColor(preview().pixel(0, 10)).red(), 10);  // black lifted

  // Emptied so that the single report caused by the undo can be counted by itself.
  changes_.clear();
  undo().undo();
  EXPECT_EQ(controller_->model().brightness, 0);
  EXPECT_EQ(slider->value(), 500);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_TRUE(changes_.back().isIdentity());
  EXPECT_FALSE(undo().canUndo());  // one step for the whole drag
  undo().redo();
  EXPECT_EQ(controller_->model().brightness, dragged);
  EXPECT_EQ(changes_.back().brightness, dragged);
  EXPECT_EQ(child<QLineEdit>(controller_, "brightnessSliderTextField")->text().toStdString(),
            controller_->model().fieldText(app::ImageEditorModel::Field::brightness));

  // The curve: press, drag and release make one more step.
  auto* curve = controller_->curveEditor();
  const auto& m = curve->model();
  // Point 2 is the middle one: its input reads 128, half of 255 rounded up. The drag goes straight
  // up by 40 pixels, which alters the output and leaves the input at 128.
  const QPointF from = curve->widgetPoint(m.drawnCenter(2, curve->viewBounds()));
  TestHarness::dragMouse(curve, from.toPoint(), (from + QPointF(0, -40)).toPoint(), 4);
  TestHarness::pump();
  EXPECT_TRUE(child<QLineEdit>(controller_, "toneCurveInputTextField")->isEnabled());
  EXPECT_EQ(child<QLineEdit>(controller_, "toneCurveInputTextField")->text(), "128");
  ASSERT_TRUE(changes_.back().toneCurve);
  undo().undo();
  EXPECT_TRUE(curve->isIdentity());
  // Undoing the curve drag must leave the earlier brightness, restored by the redo, in place. The
  // two gestures are separate steps.
  EXPECT_EQ(controller_->model().brightness, dragged);

  // Reset with edits is its own step.
  child<QPushButton>(controller_, "resetButton")->click();
  TestHarness::pump();
  EXPECT_EQ(undo().undoActionName(), "Reset Adjustments");
  EXPECT_TRUE(changes_.back().isIdentity());
}

TEST_F(ImageEditorWindowTest, TypedValuesAreLimitedAndNonNumbersRefused) {
  // The rows run in order on one controller with no reset between them. The refused gamma entries
  // therefore expect 0.1, the value left by the row before them, and moving a row changes what the
  // next ones should see.
  const struct {
    const char* field;
    const char* text;
    double app::ImageEditorModel::*value;
    double expected;
    const char* shown;
  } cases[] = {
      {"inputWhiteLevelsTextField", "300", &app::ImageEditorModel::white, 1.0, "255"},
      {"inputBlacklLevelsTextField", "254", &app::ImageEditorModel::black, 0.98, "250"},
      {"gammaTextField", "20", &app::ImageEditorModel::gamma, 10.0, "10.00"},
      {"gammaTextField", "0", &app::ImageEditorModel::gamma, 0.1, "0.10"},
      {"gammaTextField", "nan", &app::ImageEditorModel::gamma, 0.1, "0.10"},
      {"gammaTextField", "inf", &app::ImageEditorModel::gamma, 0.1, "0.10"},
      {"contrastSliderTextField", "7", &app::ImageEditorModel::contrast, 1.5, "1.50"},
      {"shadowSliderTextField", "x", &app::ImageEditorModel::shadows, 0.0, "0.00"},
  };
  for (const auto& c : cases) {
    type(controller_, c.field, c.text);
    // Level fields are typed on a 0 to 255 scale and stored as fractions. Typing 254 would be
    // 0.996, which is limited to 0.98 and shown as 0.98 * 255 = 249.9, rounded to 250. Infinity is
    // refused like text, not limited to the maximum of 10.
    EXPECT_NEAR(controller_->model().*c.value, c.expected, 1e-12) << c.field << " " << c.text;
    EXPECT_EQ(child<QLineEdit>(controller_, c.field)->text(), c.shown) << c.field << " " << c.text;
  }
  // The levels slider has to follow values that were typed into the fields, not just its own
  // drags.
  EXPECT_NEAR(controller_->levelsSlider()->black(), 0.98, 1e-12);
  EXPECT_NEAR(controller_->levelsSlider()->gamma(), 0.1, 1e-12);
  type(controller_, "outputBlackLevelsTextField", "51");
  ASSERT_TRUE(changes_.back().levels);
  // 51 / 255 is 0.2.
  EXPECT_NEAR(changes_.back().levels->outputBlack, 0.2, 1e-12);
  EXPECT_EQ(undo().undoActionName(), "Adjust Image");
}

TEST_F(ImageEditorWindowTest, TheSoftProofSegmentNeedsRampsAndBeforeShowsTheSource) {
  auto* mode = child<app::SegmentedControl>(controller_, "modeControl");
  EXPECT_FALSE(mode->isSegmentEnabled(1));
  // Ramps that are present but empty count as no ramps, so the segment stays disabled.
  controller_->setColorRamps(std::vector<CIELab>{}, std::vector<CIELab>{});
  EXPECT_FALSE(mode->isSegmentEnabled(1));
  // One filled ramp is enough to enable the soft proof.
  controller_->setColorRamps(warmRamp(), std::nullopt);
  ASSERT_TRUE(mode->isSegmentEnabled(1));
  mode->button(1)->click();
  const QColor toned = preview().pixelColor(60, 10);
  EXPECT_GT(toned.red(), toned.blue() + 3);  // warm
  EXPECT_TRUE(curveeditors_test::screenshot(window_, "image-editor-soft-proof"));

  // Held "before": the source without edits, still toned.
  type(controller_, "brightnessSliderTextField", "0.3");
  // Column 30 is a source gray of 102, dark enough for a brightness of 0.3 to lift it without
  // reaching white.
  const QColor edited = preview().pixelColor(30, 10);
  auto* before = child<app::HoldToPreviewButton>(controller_, "beforeAfterButton");
  // Press without release keeps the button held through the following checks, and the release
  // comes at the end of this passage.
  TestHarness::mouse(before, TestHarness::MouseStep::press, QPointF(5, 5));
  EXPECT_TRUE(controller_->model().showingBefore);
  const QColor original = preview().pixelColor(30, 10);
  EXPECT_LT(original.red(), edited.red() - 20);
  EXPECT_GT(original.red(), original.blue());
  // An edit while "before" shows goes back to "after".
  type(controller_, "brightnessSliderTextField", "0.2");
  EXPECT_FALSE(controller_->model().showingBefore);
  TestHarness::mouse(before, TestHarness::MouseStep::release, QPointF(5, 5));

  // Ramps that go away take the soft proof with them.
  controller_->setColorRamps(std::nullopt, std::nullopt);
  // The selection must fall back to segment 0, since the segment that was showing is now disabled.
  EXPECT_EQ(mode->selectedSegment(), 0);
  EXPECT_FALSE(mode->isSegmentEnabled(1));
  const QColor plain = preview().pixelColor(60, 10);
  EXPECT_EQ(plain.red(), plain.blue());
}

TEST_F(ImageEditorWindowTest, AltOnALevelsHandleShowsTheThresholdUntilTheRelease) {
  auto* levels = controller_->levelsSlider();
  // Handle positions come from the slider's own mapping, so the press hits the handle at whatever
  // width the layout gave it.
  const QPointF black(levels->position(0), levels->height() / 2.0);
  const QPointF half(levels->position(0.5), levels->height() / 2.0);
  TestHarness::mouse(levels, TestHarness::MouseStep::press, black, Qt::AltModifier);
  TestHarness::mouse(levels, TestHarness::MouseStep::move, half, Qt::AltModifier);
  ASSERT_TRUE(levels->thresholdPreview);
  // With the black point at 0.5 the limit lies near 127. Column 30 holds 102 and turns black,
  // column 45 holds 153 and turns white, and no gray may remain between them.
  EXPECT_EQ(colors(preview()), (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
  EXPECT_EQ(QColor(preview().pixel(30, 10)).red(), 0);   // below the half
  EXPECT_EQ(QColor(preview().pixel(45, 10)).red(), 255);  // above it
  EXPECT_TRUE(curveeditors_test::screenshot(window_, "image-editor-threshold"));
  EXPECT_FALSE(undo().canUndo());  // still dragging
  // The release comes without Alt, and it must both end the threshold view and commit the drag.
  TestHarness::mouse(levels, TestHarness::MouseStep::release, half);
  TestHarness::pump();
  // About 37 ramp columns lie above 0.5, so the normal preview has more than 20 colours even with
  // the lower half clipped to black.
  EXPECT_GT(colors(preview()).size(), 20u);
  EXPECT_EQ(undo().undoActionName(), "Adjust Image");
  ASSERT_TRUE(changes_.back().levels);
  // The tolerance covers the rounding of a handle position to pixels.
  EXPECT_NEAR(changes_.back().levels->inputBlack, 0.5, 0.02);

  // Alt pressed in the middle of a drag shows the threshold and commits nothing yet.
  const std::size_t steps = changes_.size();
  TestHarness::mouse(levels, TestHarness::MouseStep::press, half);
  TestHarness::mouse(levels, TestHarness::MouseStep::move, QPointF(levels->position(0.4), half.y()));
  TestHarness::holdModifier(levels, Qt::Key_Alt, true);
  EXPECT_TRUE(levels->thresholdPreview);
  EXPECT_GT(changes_.size(), steps);
  EXPECT_EQ(colors(preview()).size(), 2u);
  TestHarness::holdModifier(levels, Qt::Key_Alt, false);
  TestHarness::mouse(levels, TestHarness::MouseStep::release, QPointF(levels->position(0.4), half.y()));
  TestHarness::pump();
  // Has to return to the 0.5 of the first drag, not to a value that was passed on the way to 0.4.
  undo().undo();
  EXPECT_NEAR(controller_->model().black, 0.5, 0.02);  // one step for the whole drag

  // With ramps the threshold is toned, even while segment 0 shows.
  controller_->setColorRamps(warmRamp(), warmRamp());
  // The undo left black near 0.5, so the white handle can be dragged down to 0.8 without meeting
  // it.
  TestHarness::mouse(levels, TestHarness::MouseStep::press, QPointF(levels->position(1), half.y()), Qt::AltModifier);
  TestHarness::mouse(levels, TestHarness::MouseStep::move, QPointF(levels->position(0.8), half.y()), Qt::AltModifier);
  const auto toned = colors(preview());
  EXPECT_EQ(toned.size(), 2u);
  for (QRgb c : toned) {
    // Near the ends of the range red and blue can coincide, so the tint is checked for mid-range
    // reds.
    if (qRed(c) > 20 && qRed(c) < 250) {
      EXPECT_NE(qRed(c), qBlue(c));
    }
  }
  TestHarness::mouse(levels, TestHarness::MouseStep::release, QPointF(levels->position(0.8), half.y()));
}

TEST_F(ImageEditorWindowTest, TheReadoutShowsInkCoverageInsideTheImageOnly) {
  auto* view = controller_->previewImageView();
  auto* badge = controller_->eyedropperBadge();
  // The 2 : 1 image fills the view's width, centred vertically.
  const double shownHeight = view->width() / 2.0;
  // Height of the empty band above the picture. A view 600 wide and 500 high shows the picture 300
  // high, with top = 100. The test needs a view taller than half its width, or there would be no
  // band to hover over.
  const double top = (view->height() - shownHeight) / 2;
  // 95% of the width is column 95, in the white part, where the ink coverage is zero.
  hover(view, QPointF(view->width() * 0.95, top + shownHeight / 2));
  ASSERT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->label()->text(), "K: 0.0% → 0.0%");
  // Halfway up the empty band: inside the view but outside the picture, so the badge must hide.
  hover(view, QPointF(view->width() * 0.5, top / 2));
  EXPECT_FALSE(badge->isVisible());

  // With edits and ramps: before and after, and the predicted colour.
  controller_->setColorRamps(warmRamp(), warmRamp());
  type(controller_, "brightnessSliderTextField", "-0.2");
  hover(view, QPointF(view->width() * 0.95, top + shownHeight / 2));
  const QString text = badge->label()->text();
  // White lowered by 0.2 leaves 0.8, which reads as 20% ink after the arrow, while the value
  // before it stays that of the source.
  EXPECT_TRUE(text.startsWith("K: 0.0% → 20.0%\nL: ")) << text.toStdString();
  // Three line breaks make four lines: the coverage, L and two more for the predicted colour.
  EXPECT_EQ(text.count('\n'), 3);
}

}  // namespace
