/*
 * Times one gamma slider step in the quad editor, driven through the real window's widgets. A
 * generated ten-ink file is loaded, then limits, smoothing and boosts are set as a user would set
 * them, so each timed step recomputes with them in place. The loop moves the slider and reads the
 * graph's series straight back.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "BenchmarkApplication.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include <filesystem>

namespace {

// A gamma slider step on a 10-channel curve with limits, smoothing 20 and a
// black boost at work, until the graph holds the new series.
void QuadEditorGammaSliderToGraph(benchmark::State& state) {
  // Qt needs its application object before the first widget is built.
  bench::benchmarkApplication();
  const std::vector<std::string> inks{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"};
  std::string text = app::QuadDataFile::headerLine(inks) + "\n";
  for (std::size_t c = 0; c < inks.size(); ++c) {
    text += "# " + inks[c] + " Curve\n";
    // Linear ramps: K ends at 50000, each later ink 3000 lower down to V at 26000, and MK at
    // 60000. K at step 128 is 25098, the fraction cut off.
    for (int s = 0; s < 256; ++s) text += std::to_string(int((c == 9 ? 60000 : 50000 - 3000.0 * double(c)) * s / 255)) + "\n";
  }
  const auto folder = std::filesystem::temp_directory_path() / ("velinor-bench-" + std::to_string(::getpid()));
  platform::createDirectories(folder);
  const auto file = folder / "ten.quad";
  platform::writeFileAtomically(file, text);

  app::QuadEditorViewController window;
  window.viewDidLoad();
  window.show();
  window.loadQuadFile(file);
  auto* low = window.findChild<QLineEdit*>("lowLimitTextField");
  auto* high = window.findChild<QLineEdit*>("highLimitTextField");
  low->setText("230");
  // setText does not emit editingFinished, so it is raised by hand.
  emit low->editingFinished();
  high->setText("20");
  emit high->editingFinished();
  window.findChild<QSlider*>("curveSmoothingSlider")->setValue(20);
  window.findChild<QSlider*>("blackInkBoostSlider")->setValue(70);
  window.findChild<QSlider*>("totalInkBoostSlider")->setValue(10);
  auto* gamma = window.findChild<QSlider*>("gammaSlider");
  QCoreApplication::processEvents();
  int value = 100;
  for (auto _ : state) {
    // Runs 101 to 140, then 80 to 140 over and over. The value differs at each step because
    // QSlider emits no valueChanged for an unchanged one.
    value = value >= 140 ? 80 : value + 1;
    gamma->setValue(value);
    const auto& series = window.quadGraph()->series();
    if (series.size() != 10) state.SkipWithError("graph lost its series");
    benchmark::DoNotOptimize(series.data());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(QuadEditorGammaSliderToGraph)->Unit(benchmark::kMillisecond);

}  // namespace
