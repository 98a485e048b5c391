/*
 * Times one drag step in the manual curve dialog and in the three-curve control, from the mouse
 * event to the arrival of the new curves. Each benchmark shows its widget, waits for a first
 * change report, presses the mouse once and then sends only moves inside the timed loop. A counter
 * raised by the observer or delegate tells the loop when a step is complete, so the event loop has
 * to be pumped until it changes.
 */
#include "VelinorApp/CurveEditors/ui/MultiCurveControlView.hpp"
#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "BenchmarkApplication.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <memory>

namespace {

// A move names no button as its cause, while a press names the left one; the buttons held down are
// passed separately, and that is what makes a move a drag.
void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// One drag step in the manual curve dialog until an observer holds the
// broadcast curve.
void ManualCurveDialogDragToNotification(benchmark::State& state) {
  bench::benchmarkApplication();
  platform::NotificationCenter center;
  app::v2ManualCurveViewController dialog(nullptr, &center);
  std::vector<double> curve(256);
  for (std::size_t i = 0; i < 256; ++i) curve[i] = 100 * std::sqrt(i / 255.0);
  // Set before the dialog is shown, so the first broadcast awaited below comes after the curve is
  // in place.
  dialog.outputCurve = curve;
  dialog.show();
  std::size_t received = 0;
  auto token = center.addObserver(app::v2CurveEditorView::notificationName, [&](const platform::Notification&) { ++received; });
  while (received == 0) QCoreApplication::processEvents();
  // Fetched after the first broadcast; the index below needs at least three control points.
  app::v2CurveEditorView* editor = dialog.curveEditor();
  const double x = editor->curveControlPoints[2].x();
  // Control points count y upwards from the bottom edge and Qt counts it downwards from the top,
  // hence the subtraction. In a 300-pixel editor a point at y = 80 is pressed at 220.
  send(editor, QEvent::MouseButtonPress, QPointF(x, editor->height() - editor->curveControlPoints[2].y()), Qt::LeftButton);
  double y = 150;
  for (auto _ : state) {
    const std::size_t before = received;
    y = y > 200 ? 100 : y + 1;
    send(editor, QEvent::MouseMove, QPointF(x, y), Qt::LeftButton);
    while (received == before) QCoreApplication::processEvents();
  }
}
BENCHMARK(ManualCurveDialogDragToNotification)->Unit(benchmark::kMillisecond);

// Counts the reports so that the loop can wait for one; the count is the only state it keeps.
struct Blend : app::MultiCurveControlDelegate {
  std::size_t changes = 0;
  void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>&,
                                  const std::vector<double>&) override {
    benchmark::DoNotOptimize(c1.data());
    ++changes;
  }
  void showInputValue(double) override {}
  void showOutputValue(double) override {}
};

// One drag step of a control point of the three-curve control until the
// owner has the three weight curves.
void MultiCurveControlDragToChange(benchmark::State& state) {
  bench::benchmarkApplication();
  app::MultiCurveControlView view(nullptr, QSize(400, 300));
  auto blend = std::make_shared<Blend>();
  view.delegate = blend;
  view.show();
  while (blend->changes == 0) QCoreApplication::processEvents();
  // The set is selected before the press, and pending events are handled in between, so the drag
  // starts with c2 active.
  view.selectCurveSet(app::CurveSet::c2);
  QCoreApplication::processEvents();
  send(&view, QEvent::MouseButtonPress, QPointF(200, 300), Qt::LeftButton);
  double y = 150;
  for (auto _ : state) {
    // Taken before the move, so a report delivered during the send itself is not missed.
    const std::size_t before = blend->changes;
    // Sweeps from 50 to 251 and starts over, so each move differs from the one before.
    y = y > 250 ? 50 : y + 1;
    send(&view, QEvent::MouseMove, QPointF(200, y), Qt::LeftButton);
    while (blend->changes == before) QCoreApplication::processEvents();
  }
}
BENCHMARK(MultiCurveControlDragToChange)->Unit(benchmark::kMillisecond);

}  // namespace
