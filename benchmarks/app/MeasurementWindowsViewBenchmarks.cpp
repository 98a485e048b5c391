#include "BenchmarkApplication.hpp"
#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridView.hpp"
#include "VelinorApp/MeasurementWindows/ui/MultiCIELabGraph.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Text.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <string>

namespace {

// Ten ink strips of different depths, as a Velinor measurement file.
app::MeasurementFile tenStrips() {
  std::string text = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B\n";
  int step = 0;
  for (int s = 0; s < 10; ++s)
    for (int i = 0; i < 21; ++i)
      text += std::to_string(++step) + "\t" + std::to_string(95 - i * (2.5 + s * 0.35)) + "\t" +
              std::to_string(s - 4.5) + "\t-1\n";
  app::MeasurementFile file;
  file.filename = "ten-strips.txt";
  file.measurementData = platform::splitLinesLF(text);
  return file;
}

void render(QWidget& widget, QImage& image) {
  QPainter painter(&image);
  widget.render(&painter);
}

// A paint of 1,000 patches with the pointer over one of them.
void PatchGridPaintWithReadout(benchmark::State& state) {
  bench::benchmarkApplication();
  app::MeasuredPatchGridView view;
  view.resize(620, 620);
  for (int i = 0; i < 1000; ++i) {
    const std::string name = std::string(1, char('A' + i / 40 % 26)) + std::to_string(i % 40 + 1);
    view.grid.samples.push_back({name, i, shared::CIELab(95 - (i % 40) * 2.2, (i % 7) - 3, (i % 5) - 2)});
  }
  view.rebuildLayout();
  view.show();
  QCoreApplication::processEvents();
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  render(view, image);
  std::vector<QPointF> centres;
  for (const auto& r : view.grid.patchRects) centres.emplace_back(r.x + r.width / 2, r.y + r.height / 2);
  std::size_t hover = 0;
  for (auto _ : state) {
    const QPointF at = centres[hover++ % centres.size()];
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    render(view, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["readout"] = view.readout()->isVisible() ? 1 : 0;
}
BENCHMARK(PatchGridPaintWithReadout)->Unit(benchmark::kMillisecond);

struct LoadedWindow {
  app::v2CustomCurveCreationViewController window;
  LoadedWindow() {
    window.resize(1180, 860);
    window.show();
    window.loadChannels(tenStrips());
    for (std::size_t row = 0; row < 10; ++row)
      window.inkRow(row).typeMenu->setCurrentText(row % 2 ? "Gray Curve 2" : "Gray Curve 1");
    platform::drainMainQueue();
    QCoreApplication::processEvents();
  }
  void redraw(bool paint) {
    platform::drainMainQueue();
    if (!paint) return;
    // Painted into the window's backing store, as a screen update does.
    window.multiCIELabGraph()->repaint();
    window.quadGraph()->repaint();
  }
};

// A limit slider step on one of ten channels until both graphs are painted:
// the builder's rebuild, the hop of its curves to the main queue, the Lab
// graph's update and the quad graph's drawCurves (argument 0: without
// painting the two graphs).
void CustomCurveRowEditToGraphs(benchmark::State& state) {
  bench::benchmarkApplication();
  LoadedWindow loaded;
  QSlider* limit = loaded.window.inkRow(3).limitSlider;
  int i = 0;
  for (auto _ : state) {
    limit->setValue(i++ % 2 ? 900 : 850);
    loaded.redraw(state.range(0) != 0);
  }
  state.counters["series"] = double(loaded.window.quadGraph()->series().size());
}
BENCHMARK(CustomCurveRowEditToGraphs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A percentage change: the background rebuild, then the quad graph redrawn
// on the main queue.
void CustomCurvePercentToGraph(benchmark::State& state) {
  bench::benchmarkApplication();
  LoadedWindow loaded;
  QSlider* percent = loaded.window.curvePercentSlider(0);
  int i = 0;
  for (auto _ : state) {
    percent->setValue(i++ % 2 ? 900 : 800);
    // The builder's queue is serial: entering it waits for the run.
    loaded.window.session().model->withManager([](app::v2CustomCurveCreationManager&) {});
    loaded.redraw(true);
  }
}
BENCHMARK(CustomCurvePercentToGraph)->Unit(benchmark::kMillisecond);

app::VLN_InkComponent eightChannels(const std::string& name, double top, double lightness) {
  app::VLN_InkComponent c(name);
  c.inkList = std::vector<std::string>{"# K Curve",  "# C Curve",  "# M Curve",  "# Y Curve",
                                       "# LC Curve", "# LM Curve", "# LK Curve", "# LLK Curve"};
  std::vector<std::vector<double>> curves;
  for (int ch = 0; ch < 8; ++ch) {
    std::vector<double> curve(256);
    for (int s = 0; s < 256; ++s) curve[std::size_t(s)] = top * s / 255 / (ch + 1);
    curves.push_back(curve);
  }
  c.curveArray = curves;
  std::vector<shared::CIELab> lab;
  for (int k = 0; k < 21; ++k) lab.emplace_back(lightness - 4 * k, 1, -2);
  c.labArray = lab;
  return c;
}

// Three 8-channel components re-blended from new weight curves, as the
// three-curve control reports them, until the graph and the swatches are
// painted.
void BlendChangeToGraphAndSwatches(benchmark::State& state) {
  bench::benchmarkApplication();
  app::v2QuadCurveBlendingViewController window;
  window.resize(980, 640);
  window.show();
  window.session().store(1, eightChannels("One", 60000, 96));
  window.session().store(2, eightChannels("Two", 40000, 94));
  window.session().store(3, eightChannels("Three", 20000, 92));
  QCoreApplication::processEvents();
  std::vector<double> c1(256), c2(256), c3(256);
  int i = 0;
  for (auto _ : state) {
    const double shift = (i++ % 10) / 100.0;
    for (std::size_t s = 0; s < 256; ++s) {
      c1[s] = 0.5 - shift;
      c2[s] = 0.3 + shift;
      c3[s] = 0.2;
    }
    window.multiCurveControlDidChange(c1, c2, c3);
    window.quadGraph()->repaint();
    window.colorSampleView()->repaint();
  }
  state.counters["series"] = double(window.quadGraph()->series().size());
}
BENCHMARK(BlendChangeToGraphAndSwatches)->Unit(benchmark::kMillisecond);

}  // namespace
