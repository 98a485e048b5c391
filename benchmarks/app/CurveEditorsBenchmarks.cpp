/*
 * Times the .quad editor's recompute, the acceptance of a hand-drawn channel and a drag in the
 * manual curve editor. The first two take a loaded, adjusted model from one shared builder, so
 * just the model call is timed. The drag benchmark sends synthetic mouse events straight to the
 * view and pumps the event loop until its observer has counted a new broadcast.
 */
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"
#include "BenchmarkApplication.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace {

// Takes the model's updates without a window; handing the curve data to DoNotOptimize keeps the
// compiler from treating the result as unused.
struct Quiet : app::QuadEditorDelegate {
  void quadEditorDidLoad(const Curves&, const std::vector<std::string>&) override {}
  void quadEditorDidUpdate(const Curves& curves) override { benchmark::DoNotOptimize(curves.data()); }
};

// A 10-channel curve, limits 20/230, smoothing 20, boost, gamma 1.2 and the
// fourth-channel follow rule all at work.
std::unique_ptr<app::QuadEditorModel> adjustedModel(std::weak_ptr<app::QuadEditorDelegate> delegate) {
  auto document = std::make_shared<app::QuadDataFile>();
  app::QuadCurves curves;
  for (int c = 0; c < 10; ++c) {
    std::vector<double> channel(256);
    // Straight ramps whose top falls by 4000 per channel: channel 0 ends at 65535, channel 9 at
    // 65535 - 36000 = 29535.
    for (int s = 0; s < 256; ++s) channel[std::size_t(s)] = (65535.0 - 4000 * c) * s / 255;
    curves.push_back(channel);
  }
  document->inputQuadCurveArray = curves;
  auto model = std::make_unique<app::QuadEditorModel>(document, std::move(delegate));
  model->lowLimit = 20;
  model->highLimit = 230;
  model->mainSmoothing = 20;
  model->mainBoost = 30;
  model->gamma = 1.2;
  return model;
}

void QuadEditorModelRecompute(benchmark::State& state) {
  auto delegate = std::make_shared<Quiet>();
  const auto model = adjustedModel(delegate);
  for (auto _ : state) model->recompute();
}
BENCHMARK(QuadEditorModelRecompute)->Unit(benchmark::kMillisecond);

// Accepting a hand-edited channel under the same adjustments: the drawing is
// mapped back through them (rounds of the whole pipeline) before it is stored.
void QuadEditorModelAcceptEditedChannel(benchmark::State& state) {
  // An empty weak pointer: this model has no delegate to notify, so no observer's work enters the
  // timing.
  const auto model = adjustedModel({});
  // The first recompute comes before the dereference of outputQuadCurve below, which needs a
  // value.
  model->recompute();
  std::vector<double> drawn = (*model->outputQuadCurve)[1];
  // A dent of 20 percent in samples 100 to 159 stands for the hand edit; the rest stays as the
  // pipeline produced it.
  for (std::size_t s = 100; s < 160; ++s) drawn[s] *= 0.8;
  for (auto _ : state) model->acceptEditedChannel(1, drawn);
}
BENCHMARK(QuadEditorModelAcceptEditedChannel)->Unit(benchmark::kMillisecond);

struct Dialog : app::ManualCurveEditorDelegate {
  void curveEditorDidMovePoint(double, double) override {}
};

// One drag event until an observer holds the broadcast curve.
void ManualCurveDragToNotification(benchmark::State& state) {
  // Qt needs the application object before the first widget is constructed.
  bench::benchmarkApplication();
  platform::NotificationCenter center;
  app::v2CurveEditorView view(nullptr, &center);
  auto dialog = std::make_shared<Dialog>();
  view.delegate = dialog;
  view.resize(300, 300);
  view.show();
  std::size_t received = 0;
  auto token = center.addObserver(app::v2CurveEditorView::notificationName, [&](const platform::Notification&) { ++received; });
  QCoreApplication::processEvents();
  const QPointF press(150, 150);
  QMouseEvent down(QEvent::MouseButtonPress, press, view.mapToGlobal(press), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &down);
  QCoreApplication::processEvents();
  double y = 150;
  for (auto _ : state) {
    // Read before the event is sent, so a broadcast made inside sendEvent counts as well as one
    // made later from the event loop.
    const std::size_t before = received;
    // Runs up to 201, then jumps back to 100, so two successive moves never share a position; the
    // wait below ends only on a new broadcast.
    y = y > 200 ? 100 : y + 1;
    const QPointF at(150, y);
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    while (received == before) QCoreApplication::processEvents();
  }
}
BENCHMARK(ManualCurveDragToNotification)->Unit(benchmark::kMillisecond);

}  // namespace
