// What the gray curve of Custom Curve Creation prints with inks whose density
// saturates, as real inks do: the shipped Ink Separation Target is printed
// and read under a printing model of this file (with a reading's noise where
// a case says so), opened through the window's Open Measurements… button,
// saved as individual .quad files through Save and the component curve
// editor, and the saved curve is printed through the same inks along its
// gray ramp.

#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/Linearization/InkStripSeparation.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/MeasurementWindows/CustomCurveTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace app;
using customcurve_test::componentEditorSheet;
using customcurve_test::lightnessOf;
using customcurve_test::luminance;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

constexpr double paperL = 95;

// A paper darkened by an optical density.
double printedAt(double density, double paper = paperL) {
  return lightnessOf(luminance(paper) * std::pow(10, -density));
}

// Optical density an ink lays down on the paper at amount 0 … 1.
using Density = std::function<double(double)>;
// Fast at first, slower and slower towards full ink.
Density exponential(double maximum, double k) {
  return [=](double u) { return maximum * (1 - std::exp(-k * u)) / (1 - std::exp(-k)); };
}
// Half its density at a small amount, the rest ever more slowly.
Density hyperbolic(double maximum, double h) { return [=](double u) { return maximum * u * (1 + h) / (u + h); }; }
// Slow, steep around the middle, slow again.
Density logistic(double maximum, double k) {
  const auto s = [k](double u) { return 1 / (1 + std::exp(-k * (u - 0.5))); };
  return [=](double u) { return maximum * (s(u) - s(0)) / (s(1) - s(0)); };
}
// Almost all its density by a third of full ink.
Density earlySaturating(double maximum) { return exponential(maximum, 7); }
// Hardly any density at first (a toe), steeper towards full ink.
Density powerToe(double maximum, double p) { return [=](double u) { return maximum * std::pow(u, p); }; }
// Nearly in proportion at first, flattening towards full ink.
Density tanhShape(double maximum, double a) {
  return [=](double u) { return maximum * std::tanh(a * u) / std::tanh(a); };
}

struct Ink {
  std::string name;  // as the window names the strip
  Density density;
  int chartChannel = -1;  // the chart channel it prints on; -1: its place in the list
};

// Ways overlapping inks darken: their densities add, or less than add (each
// ink partly covers where another has already darkened the paper: a power
// sum, or one ink layer that saturates as a whole at density 2.6). Each ink
// alone prints its own density under every rule.
enum class Mixing { densitiesAdd, subAdditive, layerSaturates };

double printedL(const std::vector<Ink>& inks, const std::vector<double>& amounts, Mixing mixing,
                double paper = paperL) {
  constexpr double layer = 2.6;
  double sum = 0, powers = 0, unsaturated = 0;
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const double d = inks[i].density(std::clamp(amounts[i], 0.0, 1.0));
    sum += d;
    powers += std::pow(std::max(d, 0.0), 1.35);
    unsaturated += -layer * std::log(1 - std::clamp(d, 0.0, layer * 0.999) / layer);
  }
  switch (mixing) {
    case Mixing::densitiesAdd: return printedAt(sum, paper);
    case Mixing::subAdditive: return printedAt(std::pow(powers, 1 / 1.35), paper);
    case Mixing::layerSaturates: return printedAt(layer * (1 - std::exp(-unsaturated / layer)), paper);
  }
  return paper;
}

// An instrument's reading noise: normal, of a given standard deviation in
// L*, the same for a seed wherever the test runs.
class ReadingNoise {
 public:
  ReadingNoise(double deviation, std::uint32_t seed) : deviation_(deviation), engine_(seed) {}
  double operator()() {
    if (!(deviation_ > 0)) return 0;
    const double u1 = (static_cast<double>(engine_()) + 1) / 4294967297.0;
    const double u2 = static_cast<double>(engine_()) / 4294967296.0;
    return deviation_ * std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.141592653589793 * u2);
  }

 private:
  double deviation_;
  std::mt19937 engine_;
};

struct Patch {
  std::string id, location;
  std::vector<double> device;  // percent per chart channel
};

// The patches of the ink separation target the application ships, in the
// chart's own order.
std::vector<Patch> shippedTargetPatches(std::string* colorRep) {
  const fs::path chart = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Ink Separation Target.ti2";
  std::vector<Patch> patches;
  bool data = false;
  for (const auto& line : platform::splitLinesLF(platform::readFileText(chart))) {
    if (line == "BEGIN_DATA" || line == "END_DATA") {
      if (data) break;
      data = true;
      continue;
    }
    if (!data) {
      if (line.rfind("COLOR_REP", 0) == 0) *colorRep = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;) fields.push_back(field);
    Patch patch{fields.at(0), fields.at(1), {}};
    for (std::size_t c = 2; c + 3 < fields.size(); ++c) patch.device.push_back(*platform::parseDouble(fields[c]));
    patches.push_back(patch);
  }
  return patches;
}

// The L* the chart's patches read, in its own order, with ink i on chart
// channel i or on its own channel (the other channels print nothing). Each
// ink alone on the paper: the reading is the model's, plus the noise.
std::vector<double> chartReadings(const std::vector<Patch>& patches, const std::vector<Ink>& inks, double paper,
                                  ReadingNoise& noise) {
  std::vector<double> readings;
  for (const auto& patch : patches) {
    std::vector<double> amounts;
    for (std::size_t c = 0; c < inks.size(); ++c)
      amounts.push_back(patch.device.at(inks[c].chartChannel < 0 ? c : std::size_t(inks[c].chartChannel)) / 100);
    readings.push_back(printedL(inks, amounts, Mixing::densitiesAdd, paper) + noise());
  }
  return readings;
}

// A chart of the user's own: strip after strip (A1 … A21, B1 …), strip e
// ramping device channel rampOf[e] from 0 to 100 % in steps of 5 %.
std::vector<Patch> ownChartPatches(const std::vector<std::size_t>& rampOf, std::size_t channels) {
  std::vector<Patch> patches;
  for (std::size_t e = 0; e < rampOf.size(); ++e)
    for (std::size_t k = 0; k < 21; ++k) {
      Patch patch{std::to_string(patches.size() + 1), std::string(1, char('A' + e)) + std::to_string(k + 1),
                  std::vector<double>(channels, 0.0)};
      patch.device.at(rampOf[e]) = 5.0 * double(k);
      patches.push_back(patch);
    }
  return patches;
}

// The chart read as chartread lists it: the shipped target's, or the
// patches given under a device colour representation of their own.
fs::path measuredChart(const std::string& name, const std::vector<Ink>& inks, double paper = paperL,
                       ReadingNoise noise = ReadingNoise(0, 0), const std::vector<Patch>& own = {},
                       const std::string& ownRep = "") {
  std::string rep = ownRep;
  const auto patches = own.empty() ? shippedTargetPatches(&rep) : own;
  const auto readings = chartReadings(patches, inks, paper, noise);
  const std::size_t channels = patches.front().device.size();
  std::string text = "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"Argyll "
                     "chartread\"\nDEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"" + rep + "_LAB\"\n\nNUMBER_OF_FIELDS " +
                     std::to_string(channels + 5) + "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC";
  for (std::size_t c = 0; c < channels; ++c) text += " " + rep + "_" + std::to_string(c);
  text += " LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
  for (std::size_t n = 0; n < patches.size(); ++n) {
    text += patches[n].id + " " + patches[n].location;
    for (double v : patches[n].device) text += " " + platform::formatC("%.5f", v);
    text += " " + platform::formatC("%.4f 0.3000 -1.1000", readings[n]) + "\n";
  }
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text + "END_DATA\n");
  return file;
}

struct Opened {
  platform::ScriptedPresenter presenter;
  v2CustomCurveCreationViewController ownWindow;
  v2CustomCurveCreationViewController* launched;
  v2CustomCurveCreationViewController& window;
  // A window of its own, or the one Window ▸ Custom Curve Creation… opens.
  explicit Opened(bool fromTheMenu = false)
      : launched(fromTheMenu ? windowFromTheMenu() : nullptr), window(launched ? *launched : ownWindow) {
    if (fromTheMenu && !launched) ADD_FAILURE() << "Window ▸ Custom Curve Creation… opened no window";
    window.setPresenters(&presenter, &presenter);
    if (launched) return;
    window.resize(1180, 860);
    window.show();
  }
  ~Opened() {
    if (launched) delete platform::SceneWindow::containing(launched);
  }
  static v2CustomCurveCreationViewController* windowFromTheMenu() {
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    v2CustomCurveCreationViewController::registerScene();
    platform::SceneWindow main(std::make_unique<QWidget>());
    QAction* item = TestHarness::menuAction(main.menuBar(), {"Window", "Custom Curve Creation…"});
    if (!item) return nullptr;
    item->trigger();
    auto* window = platform::WindowLauncher::openWindowOf<v2CustomCurveCreationViewController>();
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    return window;
  }
  // Open Measurements… with the file chosen in the panel.
  void open(const fs::path& file) {
    presenter.answerPanel({file});
    window.findChild<QPushButton*>("openMeasurementData")->click();
  }
  bool refused() const {
    const auto alerts = presenter.alertsShown();
    return std::any_of(alerts.begin(), alerts.end(),
                       [](const auto& a) { return a.messageText == "Measurement Not Loaded"; });
  }
  // Save, then the component editor's Save as "Individual .quad files"; the
  // saved gray curve, read back.
  std::shared_ptr<QuadDataFile> savedGrayCurve(const std::string& folderName,
                                               const std::string& curve = "Gray_Curve_1") {
    ComponentCurveEditorViewController::registerScene();
    window.findChild<QPushButton*>("saveCurves")->click();
    platform::SceneWindow* sheet = componentEditorSheet();
    if (!sheet) return nullptr;
    auto* editor = sheet->controllerAs<ComponentCurveEditorViewController>();
    const fs::path folder = testsupport::temporaryHome() / folderName;
    fs::create_directories(folder);
    editor->saveAsPopup()->setCurrentText("Individual .quad files");
    presenter.answerPanel({folder});
    TestHarness::clickAt(editor, editor->findChild<QWidget*>("saveButton")->geometry().center());
    sheet->close();
    platform::SceneRegistry::shared().removeAll();
    auto quad = QuadDataFile::read(folder / (curve + ".quad"));
    if (!quad || !quad->inputQuadCurveArray) return nullptr;
    return quad;
  }
};

// The print of a saved curve along its gray ramp, step by step.
std::vector<double> printedRamp(const QuadDataFile& quad, const std::vector<Ink>& inks, Mixing mixing,
                                double paper = paperL) {
  const auto& curves = *quad.inputQuadCurveArray;
  std::vector<double> lightness;
  for (std::size_t j = 0; j < 256; ++j) {
    std::vector<double> amounts;
    for (const auto& ink : inks)
      amounts.push_back(curves.at(static_cast<std::size_t>(inkChannelIndex(ink.name, PrinterModelType::P800))).at(j) /
                        65535);
    lightness.push_back(printedL(inks, amounts, mixing, paper));
  }
  return lightness;
}

// L* straight from the first step to the last, then bent by a dot-gain gamma
// as a negative's curve takes it: from the shadow end.
double target(const std::vector<double>& lightness, std::size_t j, double gamma) {
  const double x = double(j) / 255;
  return lightness.front() + (lightness.back() - lightness.front()) * (1 - std::pow(1 - x, 1 / gamma));
}

struct Figures {
  double worstMiss = 0, largestStepBack = 0;
  std::size_t missAt = 0, backAt = 0;
};
Figures figuresOf(const std::vector<double>& lightness, double gamma) {
  Figures f;
  for (std::size_t j = 0; j < lightness.size(); ++j) {
    const double miss = std::fabs(lightness[j] - target(lightness, j, gamma));
    if (miss > f.worstMiss) f.worstMiss = miss, f.missAt = j;
    if (j > 0 && lightness[j] - lightness[j - 1] > f.largestStepBack)
      f.largestStepBack = lightness[j] - lightness[j - 1], f.backAt = j;
  }
  return f;
}

}  // namespace

TEST(CustomCurveSaturatingInksWindow, SavedGrayCurvePrintsItsTargetAndNeverLighterWithMoreInput) {
  struct Case {
    const char* title;
    const char* file;  // the measurement's name
    std::vector<Ink> inks;
  };
  const Case cases[] = {
      {"three inks, exponential",
       "Ink Separation Target.ti3",
       {{"Black", exponential(1.85, 2.6), 0},
        {"Light Black", exponential(0.95, 2.6), 6},
        {"Light Light Black", exponential(0.42, 2.6), 7}}},
      {"three inks, hyperbolic",
       "Ink Separation Target.ti3",
       {{"Black", hyperbolic(1.6, 0.6), 0},
        {"Light Black", hyperbolic(0.75, 0.6), 6},
        {"Light Light Black", hyperbolic(0.3, 0.6), 7}}},
      // A warm four-ink neutral set in the colour channels, named by its file.
      {"four inks, mixed shapes",
       "Ink Separation Target piezopro warm.ti3",
       {{"Black", exponential(1.75, 2.2)},
        {"Magenta", hyperbolic(1.05, 0.4)},
        {"Light Magenta", exponential(0.6, 1.6)},
        {"Yellow", hyperbolic(0.28, 0.5)}}},
  };
  for (const auto& c : cases) {
    // The window's dot-gain gamma as it opens, and none: a straight L* ramp.
    for (const double gamma : {0.0, 1.0}) {
      const std::string title = std::string(c.title) + (gamma == 0 ? ", the window's gamma" : ", gamma 1");
      SCOPED_TRACE(title);
      Opened o;
      double used = 0;
      o.window.session().model->withManager([&](v2CustomCurveCreationManager& m) {
        if (gamma > 0) m.dotGainGamma = gamma;
        used = m.dotGainGamma;
      });
      o.open(measuredChart(c.file, c.inks));
      ASSERT_FALSE(o.refused());
      for (std::size_t row = 0; row < c.inks.size(); ++row) {
        EXPECT_EQ(o.window.inkRow(row).channelMenu->currentText().toStdString(), c.inks[row].name);
        EXPECT_EQ(o.window.inkRow(row).typeMenu->currentText().toStdString(), "Gray Curve 1");
      }
      const auto quad = o.savedGrayCurve(platform::formatC("saved %d", int(&c - cases)) + (gamma == 0 ? "a" : "b"));
      ASSERT_TRUE(quad);

      for (const Mixing mixing : {Mixing::densitiesAdd, Mixing::subAdditive}) {
        const bool stated = mixing == Mixing::densitiesAdd;
        const auto lightness = printedRamp(*quad, c.inks, mixing);
        const Figures f = figuresOf(lightness, used);
        std::cout << platform::formatC("%s, %s: worst miss %.2f L* (step %zu), largest step back %.2f L* (step %zu)\n",
                                       title.c_str(), stated ? "densities add" : "sub-additive", f.worstMiss,
                                       f.missAt, f.largestStepBack, f.backAt);
        // From the paper to the black's full density (the black alone at
        // the end, whatever the rule).
        EXPECT_NEAR(lightness.front(), paperL, 0.05);
        EXPECT_NEAR(lightness.back(), printedAt(c.inks.front().density(1)), 0.05);
        if (stated) {
          EXPECT_LE(f.worstMiss, 1.0) << "step " << f.missAt;
          EXPECT_LE(f.largestStepBack, 0.01) << "step " << f.backAt;
        } else {
          EXPECT_LE(f.largestStepBack, 0.5) << "step " << f.backAt;
        }
      }
    }
  }
}

// Ink sets of other shapes on a paper of L* 96.5, opened in the window Window ▸
// Custom Curve Creation… opens, some read with 0.3 L* of noise under several
// seeds: each set is read from the paper to full ink, and the saved gray curve
// prints within 1 L* of its target from the paper to the black at its
// darkest, never lighter with more input.
TEST(CustomCurveSaturatingInksWindow, InkSetsOfOtherShapesAndNoisyReadingsPrintTheirTarget) {
  constexpr double paper = 96.5;
  const Density saturatingBlack = earlySaturating(1.7);
  // Its darkest at 85 % ink, 1.3 L* lighter again at full ink.
  const Density turningBlack = [](double u) {
    const double d = exponential(1.6, 3)(std::min(u, 0.85));
    const double back = u > 0.85 ? (u - 0.85) / 0.15 : 0;
    return d - back * back * 0.062;
  };
  struct Case {
    const char* title;
    const char* file;  // the measurement's name
    const char* curve;  // the gray curve its inks make
    std::vector<Ink> inks;
    double noise;  // L*, standard deviation
    std::vector<std::uint32_t> seeds;
  };
  const char* const plain = "Ink Separation Target.ti3";
  const Case cases[] = {
      {"two inks, early K on strip A and dark LK on strip G",
       plain,
       "Gray_Curve_1",
       {{"Black", saturatingBlack, 0}, {"Light Black", logistic(1.3, 6), 6}},
       0,
       {0}},
      {"two inks, early K and dark LK, noisy",
       plain,
       "Gray_Curve_1",
       {{"Black", saturatingBlack, 0}, {"Light Black", logistic(1.3, 6), 6}},
       0.3,
       {11, 12, 13}},
      // A cool four-ink neutral set in the colour channels, named by its file.
      {"four inks, logistic K, early C, toed LC, tanh LK",
       "Ink Separation Target piezopro cool.ti3",
       "Gray_Curve_2",
       {{"Black", logistic(2.05, 6)},
        {"Cyan", earlySaturating(1.2)},
        {"Light Cyan", powerToe(0.62, 1.8)},
        {"Light Black", tanhShape(0.27, 2)}},
       0,
       {0}},
      // Gray inks in the C and M channels (strips B and C).
      {"three inks, early K, logistic LK, tanh LLK",
       plain,
       "Gray_Curve_1",
       {{"Black", saturatingBlack}, {"Cyan", logistic(1.3, 6)}, {"Magenta", tanhShape(0.5, 2)}},
       0,
       {0}},
      {"three inks, early K, logistic LK, tanh LLK, noisy",
       plain,
       "Gray_Curve_1",
       {{"Black", saturatingBlack}, {"Cyan", logistic(1.3, 6)}, {"Magenta", tanhShape(0.5, 2)}},
       0.3,
       {1, 2, 3}},
      {"three inks, a K that turns back, noisy",
       plain,
       "Gray_Curve_1",
       {{"Black", turningBlack}, {"Cyan", exponential(0.8, 2.4)}, {"Magenta", tanhShape(0.35, 2)}},
       0.3,
       {4, 5, 6}},
  };
  for (const auto& c : cases) {
    // Where the black prints darkest in the model, and how far past it the
    // saved curve may stop (a black that turns back is cut within 1 L* of it).
    double darkest = 100;
    for (int k = 0; k <= 1000; ++k) darkest = std::min(darkest, printedAt(c.inks[0].density(k / 1000.0), paper));
    const bool turnsBack = printedAt(c.inks[0].density(1), paper) > darkest + 1;
    for (const std::uint32_t seed : c.seeds) {
      const std::string title = std::string(c.title) + platform::formatC(", seed %u", seed);
      SCOPED_TRACE(title);
      Opened o(true);
      o.open(measuredChart(c.file, c.inks, paper, ReadingNoise(c.noise, seed)));
      ASSERT_FALSE(o.refused());
      ASSERT_EQ(o.window.session().channelCount(), c.inks.size());
      for (std::size_t row = 0; row < c.inks.size(); ++row)
        EXPECT_EQ(o.window.inkRow(row).channelMenu->currentText().toStdString(), c.inks[row].name);
      for (std::size_t row = 0; row < c.inks.size(); ++row)
        EXPECT_EQ(o.window.inkRow(row).typeMenu->currentText().toStdString(),
                  std::string(c.curve) == "Gray_Curve_1" ? "Gray Curve 1" : "Gray Curve 2");
      const auto quad = o.savedGrayCurve(platform::formatC("shapes %d-%u", int(&c - cases), seed), c.curve);
      ASSERT_TRUE(quad);
      // Read the right way: every ink has ink in the saved curve.
      for (const auto& ink : c.inks) {
        const auto& channel = quad->inputQuadCurveArray->at(std::size_t(inkChannelIndex(ink.name, PrinterModelType::P800)));
        EXPECT_GT(*std::max_element(channel.begin(), channel.end()), 0.05 * 65535) << ink.name;
      }
      const auto lightness = printedRamp(*quad, c.inks, Mixing::densitiesAdd, paper);
      const Figures f = figuresOf(lightness, 1.2);
      std::cout << platform::formatC("%s: worst miss %.2f L* (step %zu), largest step back %.2f L* (step %zu)\n",
                                     title.c_str(), f.worstMiss, f.missAt, f.largestStepBack, f.backAt);
      EXPECT_NEAR(lightness.front(), paper, 0.05);
      EXPECT_NEAR(lightness.back(), darkest, turnsBack ? 1.2 : 0.5);
      EXPECT_LE(f.worstMiss, 1.0) << "step " << f.missAt;
      EXPECT_LE(f.largestStepBack, 0.01) << "step " << f.backAt;
    }
  }
}

// A black that prints lighter again at full ink loads; its row and its saved
// channel stop where it saturates, and the print never turns back.
TEST(CustomCurveSaturatingInksWindow, StripThatTurnsBackAtFullInkLoadsCutAtItsInkLimit) {
  const Density saturating = exponential(1.55, 2.4);
  const std::vector<Ink> inks{
      {"Black", [=](double u) { return saturating(u) - 11 * std::pow(std::max(0.0, u - 0.9), 2); }, 0},
      {"Light Black", exponential(0.8, 2.4), 6},
      {"Light Light Black", exponential(0.35, 2.4), 7}};
  // The saturation point in the model: the least ink within 1 L* of the
  // darkest the black prints.
  double darkest = 100;
  for (int k = 0; k <= 1000; ++k) darkest = std::min(darkest, printedAt(inks[0].density(k / 1000.0)));
  double saturation = 1;
  for (int k = 0; k <= 1000; ++k)
    if (printedAt(inks[0].density(k / 1000.0)) <= darkest + 1) {
      saturation = k / 1000.0;
      break;
    }
  ASSERT_GT(printedAt(inks[0].density(1)) - darkest, 1.5);  // back by more than noise

  Opened o;
  o.open(measuredChart("Ink Separation Target.ti3", inks));
  ASSERT_FALSE(o.refused());
  ASSERT_EQ(o.window.session().channelCount(), 3u);
  EXPECT_EQ(o.window.inkRow(0).channelMenu->currentText().toStdString(), "Black");
  const double limit = *platform::parseDouble(o.window.inkRow(0).limitLabel->text().toStdString());
  std::cout << platform::formatC("Black stops at %.1f %% (the model saturates at %.1f %%)\n", limit, 100 * saturation);
  EXPECT_NEAR(limit, 100 * saturation, 6);
  EXPECT_EQ(o.window.inkRow(1).limitLabel->text().toStdString(), "100.0");

  const auto quad = o.savedGrayCurve("turned back");
  ASSERT_TRUE(quad);
  const auto& black = quad->inputQuadCurveArray->at(0);
  EXPECT_LE(*std::max_element(black.begin(), black.end()), limit * 655.35 + 1);
  EXPECT_NEAR(black.back(), limit * 655.35, 0.01 * 65535);
  const auto lightness = printedRamp(*quad, inks, Mixing::densitiesAdd);
  const Figures f = figuresOf(lightness, 1.2);
  EXPECT_LE(f.largestStepBack, 0.01) << "step " << f.backAt;
  EXPECT_LE(lightness.back(), darkest + 1.2);
}

namespace {

// Ink sets a printer holds, each ink on the strip of the channel it sits in:
// A K, E LC, F LM, G LK, H LLK.
struct InkSet {
  const char* title;
  double paper;
  std::vector<Ink> inks;  // in strip order
};
std::vector<InkSet> printerInkSets() {
  // At the paper's white for the first 30 % of its range.
  const Density longToeBlack = [](double u) { return u < 0.3 ? 0.0 : 1.8 * std::pow((u - 0.3) / 0.7, 1.4); };
  // A matte paper: L* 92 to 22 at full black.
  const double matteBlack = std::log10(luminance(92) / luminance(22));
  return {
      {"early-saturating light inks",
       paperL,
       {{"Black", logistic(1.8, 6), 0},
        {"Light Black", earlySaturating(0.75), 6},
        {"Light Light Black", earlySaturating(0.32), 7}}},
      {"long-toe black",
       paperL,
       {{"Black", longToeBlack, 0}, {"Light Black", tanhShape(0.8, 2), 6}, {"Light Light Black", tanhShape(0.3, 2), 7}}},
      {"four inks",
       paperL,
       {{"Black", logistic(1.9, 6), 0},
        {"Light Cyan", tanhShape(0.2, 1.5), 4},
        {"Light Black", tanhShape(0.95, 2), 6},
        {"Light Light Black", earlySaturating(0.45), 7}}},
      {"five grays",
       paperL,
       {{"Black", logistic(2.0, 6), 0},
        {"Light Cyan", tanhShape(0.7, 2), 4},
        {"Light Magenta", powerToe(0.4, 1.5), 5},
        {"Light Black", exponential(1.2, 2.4), 6},
        {"Light Light Black", tanhShape(0.2, 1.5), 7}}},
      {"matte paper", 92, {{"Black", tanhShape(matteBlack, 2), 0}, {"Light Black", logistic(0.8, 6), 6}}},
      {"dark LK", paperL, {{"Black", earlySaturating(1.7), 0}, {"Light Black", logistic(1.3, 6), 6}}},
      {"two dark inks", paperL, {{"Black", tanhShape(1.8, 2), 0}, {"Light Black", exponential(1.45, 2.6), 6}}},
  };
}

}  // namespace

// The strips of every set, read with ordinary noise under 200 seeds: no
// reading's scatter makes a strip look out of order, and no strip with ink
// looks blank.
TEST(CustomCurveSaturatingInksWindow, NoisyReadingsOfRealInkSetsAreNeverRefused) {
  std::string rep;
  const auto patches = shippedTargetPatches(&rep);
  for (const auto& set : printerInkSets())
    for (const double deviation : {0.3, 0.5}) {
      std::size_t refused = 0, blankInks = 0;
      std::string first;
      for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        ReadingNoise noise(deviation, seed);
        std::vector<shared::CIELab> readings;
        for (double L : chartReadings(patches, set.inks, set.paper, noise)) readings.emplace_back(L, 0.3, -1.1);
        const auto review = reviewInkStrips(inkStrips(readings, InkSeparationLayout::rowMajor),
                                            InkSeparationLayout::rowMajor, true);
        if (review.refusal && first.empty()) first = *review.refusal;
        refused += review.refusal ? 1 : 0;
        for (const auto& ink : set.inks)
          if (std::count(review.blankStrips.begin(), review.blankStrips.end(), std::size_t(ink.chartChannel)))
            ++blankInks;
      }
      std::cout << platform::formatC("%s, noise %.1f: %zu of 200 refused\n", set.title, deviation, refused);
      EXPECT_EQ(refused, 0u) << set.title << ", noise " << deviation << ": " << first;
      EXPECT_EQ(blankInks, 0u) << set.title << ", noise " << deviation;
    }
}

// Each set opened in the window Window ▸ Custom Curve Creation… opens, read
// with 0.3 and 0.5 L* of noise: the file loads, every strip's ink lands in the
// channel that printed it, and the saved gray curve never prints visibly
// lighter with more input, whether the inks' densities add or less than add;
// at 0.3 L* it prints within 1 L* of its target on most seeds.
TEST(CustomCurveSaturatingInksWindow, EveryInkSetLandsInItsChannelsAndNeverStepsBack) {
  const std::pair<Mixing, const char*> rules[] = {{Mixing::densitiesAdd, "densities add"},
                                                  {Mixing::subAdditive, "power sum 1.35"},
                                                  {Mixing::layerSaturates, "layer saturates"}};
  for (const auto& set : printerInkSets())
    for (const double deviation : {0.3, 0.5}) {
      const std::vector<std::uint32_t> seeds = deviation < 0.4 ? std::vector<std::uint32_t>{21, 22, 23}
                                                               : std::vector<std::uint32_t>{31, 32, 111};
      std::size_t onTarget = 0;
      for (const std::uint32_t seed : seeds) {
        const std::string title = platform::formatC("%s, noise %.1f, seed %u", set.title, deviation, seed);
        SCOPED_TRACE(title);
        Opened o(true);
        o.open(measuredChart("Ink Separation Target.ti3", set.inks, set.paper, ReadingNoise(deviation, seed)));
        ASSERT_FALSE(o.refused());
        ASSERT_EQ(o.window.session().channelCount(), set.inks.size());
        for (std::size_t row = 0; row < set.inks.size(); ++row) {
          EXPECT_EQ(o.window.inkRow(row).channelMenu->currentText().toStdString(), set.inks[row].name);
          EXPECT_EQ(o.window.inkRow(row).typeMenu->currentText().toStdString(), "Gray Curve 1");
        }
        const auto quad = o.savedGrayCurve(platform::formatC("set %s %.1f %u", set.title, deviation, seed));
        ASSERT_TRUE(quad);
        for (const auto& ink : set.inks) {
          const auto& channel =
              quad->inputQuadCurveArray->at(std::size_t(inkChannelIndex(ink.name, PrinterModelType::P800)));
          EXPECT_GT(*std::max_element(channel.begin(), channel.end()), 0.05 * 65535) << ink.name;
        }
        for (const auto& [mixing, rule] : rules) {
          const auto lightness = printedRamp(*quad, set.inks, mixing, set.paper);
          const Figures f = figuresOf(lightness, 1.2);
          std::cout << platform::formatC("%s, %s: worst miss %.2f L* (step %zu), largest step back %.2f L* (step %zu)\n",
                                         title.c_str(), rule, f.worstMiss, f.missAt, f.largestStepBack, f.backAt);
          // Invisible whatever the rule and the noise.
          EXPECT_LE(f.largestStepBack, 0.2) << rule << ", step " << f.backAt;
          if (mixing == Mixing::densitiesAdd) onTarget += f.worstMiss <= 1.0 ? 1 : 0;
        }
      }
      if (deviation < 0.4) {
        EXPECT_GE(onTarget, seeds.size() - 1) << set.title;
      }
    }
}

namespace {

// A matte paper (L* 90) with a black that saturates early (L* 23 at full
// ink) on strip A, a dark light magenta on strip F and a light light black
// on strip H. Read with 0.5 L* of noise, the black's flat shoulder turns back
// by a reading or two at full ink.
std::vector<Ink> earlyBlackMatteSet() {
  const double black = std::log10(luminance(90) / luminance(23));
  return {{"Black", exponential(black, 10), 0}, {"Light Magenta", logistic(0.9, 6), 5},
          {"Light Light Black", tanhShape(0.22, 1.5), 7}};
}

// Every row's ink, as its channel menu shows it.
std::vector<std::string> rowInks(Opened& o) {
  std::vector<std::string> inks;
  for (std::size_t row = 0; row < o.window.session().channelCount(); ++row)
    inks.push_back(o.window.inkRow(row).channelMenu->currentText().toStdString());
  return inks;
}

}  // namespace

// Where the reading noise of the file explains a black's turn-back at full
// ink, the black keeps its full limit: its row shows 100 %, the saved K
// reaches full ink and the print its full depth; and the last steps, which
// rest on the black's noisy shoulder, never step back visibly.
TEST(CustomCurveSaturatingInksWindow, NoiseAtFullInkKeepsTheInksLimitAndTheLastStepsDarken) {
  constexpr double paper = 90;
  const auto inks = earlyBlackMatteSet();
  // Seeds whose black (4, 28) or light light black (29) turns back by more
  // than 1 L* on a noisy reading, and one whose black's shoulder reads
  // darker than it prints (16).
  for (const std::uint32_t seed : {4u, 16u, 28u, 29u}) {
    SCOPED_TRACE(platform::formatC("seed %u", seed));
    Opened o(true);
    o.open(measuredChart("Ink Separation Target.ti3", inks, paper, ReadingNoise(0.5, seed)));
    ASSERT_FALSE(o.refused());
    ASSERT_EQ(rowInks(o), (std::vector<std::string>{"Black", "Light Magenta", "Light Light Black"}));
    for (std::size_t row = 0; row < inks.size(); ++row)
      EXPECT_EQ(o.window.inkRow(row).limitLabel->text().toStdString(), "100.0") << inks[row].name;
    const auto quad = o.savedGrayCurve(platform::formatC("matte %u", seed));
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->inputQuadCurveArray->at(0).back(), 65535);
    const auto lightness = printedRamp(*quad, inks, Mixing::densitiesAdd, paper);
    const Figures f = figuresOf(lightness, 1.2);
    std::cout << platform::formatC("seed %u: K ends at %.0f, prints %.2f L* (full K %.2f), largest step back %.2f L* "
                                   "(step %zu)\n",
                                   seed, quad->inputQuadCurveArray->at(0).back(), lightness.back(),
                                   printedAt(inks[0].density(1), paper), f.largestStepBack, f.backAt);
    EXPECT_NEAR(lightness.back(), printedAt(inks[0].density(1), paper), 0.05);
    EXPECT_LE(f.largestStepBack, 0.2) << "step " << f.backAt;
  }
}

// A four-gray chart of the user's own (84 patches, not the shipped target):
// by density the lightest is "Light Light Light Black", which this printer has
// no channel of. It goes to a free channel, the window says so, and the saved
// curve prints with all four inks.
TEST(CustomCurveSaturatingInksWindow, AnInkWithoutAChannelOfItsNameGoesToAFreeOne) {
  const std::vector<Ink> inks{{"Black", exponential(1.7, 2.6), 0},
                              {"Light Black", exponential(0.9, 2.6), 1},
                              {"Light Light Black", exponential(0.45, 2.6), 2},
                              {"Cyan", exponential(0.2, 2.6), 3}};
  Opened o(true);
  o.open(measuredChart("four grays.ti3", inks, paperL, ReadingNoise(0, 0), ownChartPatches({0, 1, 2, 3}, 4), "CMYK"));
  ASSERT_FALSE(o.refused());
  ASSERT_EQ(rowInks(o), (std::vector<std::string>{"Black", "Light Black", "Light Light Black", "Cyan"}));
  const auto alerts = o.presenter.alertsShown();
  const auto placed = std::find_if(alerts.begin(), alerts.end(),
                                   [](const auto& a) { return a.messageText == "Ink Placed in a Free Channel"; });
  ASSERT_NE(placed, alerts.end());
  EXPECT_NE(placed->informativeText.find("\u201CLight Light Light Black\u201D"), std::string::npos)
      << placed->informativeText;
  EXPECT_NE(placed->informativeText.find("the Cyan channel"), std::string::npos) << placed->informativeText;

  const auto quad = o.savedGrayCurve("four grays");
  ASSERT_TRUE(quad);
  for (const auto& ink : inks) {
    const auto& channel = quad->inputQuadCurveArray->at(std::size_t(inkChannelIndex(ink.name, PrinterModelType::P800)));
    EXPECT_GT(*std::max_element(channel.begin(), channel.end()), 0.05 * 65535) << ink.name;
  }
  const auto lightness = printedRamp(*quad, inks, Mixing::densitiesAdd);
  const Figures f = figuresOf(lightness, 1.2);
  EXPECT_NEAR(lightness.back(), printedAt(inks[0].density(1)), 0.05);
  EXPECT_LE(f.largestStepBack, 0.2) << "step " << f.backAt;
}

// A ten-strip chart of the user's own whose strips ramp the channels in
// another order than the shipped target's: its inks are named by density
// (not by the shipped target's channel order), and the note on its blank
// strips gives the span it used for this file's noise.
TEST(CustomCurveSaturatingInksWindow, ATenStripChartOfAnotherOrderIsNamedByDensity) {
  // Strips A, B and C carry the light light black, the light black and the
  // black; the other seven are blank.
  const std::vector<Ink> inks{{"Light Light Black", exponential(0.4, 2.6), 9},
                              {"Light Black", exponential(0.85, 2.6), 8},
                              {"Black", exponential(1.7, 2.6), 7}};
  const auto patches = ownChartPatches({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10);
  Opened o(true);
  o.open(measuredChart("own ten strips.ti3", inks, paperL, ReadingNoise(0.5, 7), patches, "CMYKcmk2c2m1k"));
  ASSERT_FALSE(o.refused());
  EXPECT_EQ(rowInks(o), (std::vector<std::string>{"Light Light Black", "Light Black", "Black"}));
  const auto alerts = o.presenter.alertsShown();
  const auto blank = std::find_if(alerts.begin(), alerts.end(),
                                  [](const auto& a) { return a.messageText == "Strips Without Ink"; });
  ASSERT_NE(blank, alerts.end());
  // Paper read with 0.5 L* of noise spans more than 3 L*; the span used is
  // eight deviations.
  const std::string& text = blank->informativeText;
  const auto at = text.find("spans less than ");
  ASSERT_NE(at, std::string::npos) << text;
  const auto used = platform::parseDouble(text.substr(at + 16, text.find(',', at) - at - 16));
  ASSERT_TRUE(used) << text;
  EXPECT_GE(*used, 3.5) << text;
  EXPECT_LE(*used, 5.0) << text;
}
