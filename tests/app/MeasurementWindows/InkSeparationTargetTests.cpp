// The ink separation target the application ships, printed and measured, in
// the window it is for: Custom Curve Creation.
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// Built from the source tree's path, so an edit to the chart in the resources is what these tests
// read, with no copy to keep in step.
const fs::path shippedTarget =
    fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Ink Separation Target.ti2";

// An ink as a printer lays it down: L* from the paper to its own depth, in a
// shape of its own, with its own tint.
struct Ink {
  double depth;  // L* below the paper at 100 %
  // Shapes the ramp: coverage t leaves (1 - t)^gamma of the depth unprinted, so a gamma above 1
  // darkens early. With depth 78 and gamma 1.9, half coverage already takes about 57 of the 78 L*.
  double gamma;
  // The tint at full coverage, added to the paper's own a and b in proportion to the coverage.
  double a, b;
};
// L* of a patch without ink, where each strip starts. The numbers in the refusal text of the last
// test follow from it: the second ink ends at 95.2 - 46 = 49.2.
constexpr double paperL = 95.2;

struct Patch {
  std::string id, location;
  std::vector<double> device;  // percent per chart channel
};

// Reads the rows between BEGIN_DATA and END_DATA, splitting on white space, so a location keeps
// its quotes. A row with fewer than two fields throws from at(). The header pointer may be null
// when the caller has no use for the COLOR_REP line.
std::vector<Patch> targetPatches(std::string* header) {
  std::vector<Patch> patches;
  bool data = false;
  for (const auto& line : platform::splitLinesLF(platform::readFileText(shippedTarget))) {
    if (line == "BEGIN_DATA") {
      data = true;
      continue;
    }
    if (line == "END_DATA") break;
    if (!data) {
      // The line is handed back whole, keyword and quotes included; measuredTarget cuts the value
      // out of it.
      if (header && line.rfind("COLOR_REP", 0) == 0) *header = line;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; words >> field;) fields.push_back(field);
    Patch patch{fields.at(0), fields.at(1), {}};
    // The first two fields are id and location and the last three are not device values: a row of
    // 15 fields gives c = 2 to 11, ten channels. Adding 3 to c, instead of taking 3 from the size,
    // keeps a short row from wrapping the unsigned count.
    for (std::size_t c = 2; c + 3 < fields.size(); ++c) patch.device.push_back(*platform::parseDouble(fields[c]));
    patches.push_back(patch);
  }
  return patches;
}

// The chart printed with `inks` on channels 1, 2, … (a channel without an ink
// prints nothing) and read patch by patch, listed as chartread lists them: in
// the chart's own patch order, with its locations and device values.
std::string measuredTarget(const std::vector<Ink>& inks, const std::function<double(std::size_t)>& noise = {}) {
  std::string colorRep;
  const auto patches = targetPatches(&colorRep);
  // Takes what stands between the first and the last quote. For COLOR_REP "CMYK" the quotes are at
  // 10 and 15, so four characters are kept.
  const std::string rep = colorRep.substr(colorRep.find('"') + 1, colorRep.rfind('"') - colorRep.find('"') - 1);
  std::string text = "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"Argyll chartread\"\n"
                     "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"" + rep + "_LAB\"\n\n";
  const std::size_t channels = patches.front().device.size();
  // The five extra fields are the id, the location and the three Lab values: ten channels make 15
  // fields. The count has to agree with the format line written after it.
  text += "NUMBER_OF_FIELDS " + std::to_string(channels + 5) + "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC";
  for (std::size_t c = 0; c < channels; ++c) text += " " + rep + "_" + std::to_string(c);
  text += " LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
  std::size_t n = 0;
  for (const auto& patch : patches) {
    double L = paperL, a = 0.2, b = -1.5;
    // Bounded by both lists, so a channel past the last ink changes nothing and its whole strip
    // reads as bare paper.
    for (std::size_t c = 0; c < patch.device.size() && c < inks.size(); ++c) {
      const double t = patch.device[c] / 100;
      if (t <= 0) continue;
      L -= inks[c].depth * (1 - std::pow(1 - t, inks[c].gamma));
      a += inks[c].a * t;
      b += inks[c].b * t;
    }
    // An empty std::function throws when called, and the default argument is one.
    if (noise) L += noise(n);
    ++n;
    text += patch.id + " " + patch.location;
    for (double v : patch.device) text += " " + platform::formatC("%.5f", v);
    text += " " + platform::formatC("%.4f %.4f %.4f", L, a, b) + "\n";
  }
  return text + "END_DATA\n";
}

// Sends the text through the application's own loader, so the tests cover the file format too. A
// load that fails is recorded against the test and yields an empty MeasurementFile, which lets the
// caller go on.
MeasurementFile fileFrom(const std::string& name, const std::string& text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  auto loaded = loadMeasurementFile(file);
  EXPECT_TRUE(loaded) << name;
  return loaded.value_or(MeasurementFile{});
}

// The presenter is declared before the window because the window keeps a pointer to it, and
// members are destroyed in reverse order.
struct Rig {
  platform::ScriptedPresenter presenter;
  std::unique_ptr<v2CustomCurveCreationViewController> window = std::make_unique<v2CustomCurveCreationViewController>();
  Rig() {
    window->setPresenters(&presenter, &presenter);
    window->resize(1180, 860);
    window->show();
  }
  // Asks isHidden instead of isVisible, so the count depends on what the window did to the rows
  // and not on whether the window has reached the screen.
  std::size_t visibleRows() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < maximumInkRows; ++i) n += window->inkRow(i).stackView->isHidden() ? 0 : 1;
    return n;
  }
  template <class F>
  auto manager(F&& body) {
    return window->session().model->withManager(std::forward<F>(body));
  }
};

// Black, light black and light light black: neutral inks of their own shapes.
const std::vector<Ink> threeGrays{{78, 1.9, 0.1, 0.4}, {46, 1.4, -0.2, -0.3}, {24, 1.1, 0.3, 0.6}};

}  // namespace

TEST(InkSeparationTarget, TheShippedChartIsOneStripPerInkInTheOrderTheWindowSplits) {
  const auto patches = targetPatches(nullptr);
  ASSERT_EQ(patches.size(), 210u);
  ASSERT_EQ(patches.front().device.size(), 10u);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    // 210 patches are ten strips of 21. Position 21, the 22nd patch, is strip 1, step 0, so its
    // location is "B1" and its channel is at 0 %.
    const std::size_t strip = i / 21, step = i % 21;
    EXPECT_EQ(patches[i].location, "\"" + std::string(1, char('A' + strip)) + std::to_string(step + 1) + "\"") << i;
    // Its own channel alone, 0 … 100 % in steps of 5.
    for (std::size_t c = 0; c < 10; ++c)
      EXPECT_NEAR(patches[i].device[c], c == strip ? 5.0 * double(step) : 0.0, 0.01) << i << " channel " << c;
  }
}

// Follows one reading from the file to the saved curves: three of the ten channels have ink, so
// three rows appear, their ramps are checked, the curves are built, and the .quad written by the
// component editor is compared with them.
TEST(InkSeparationTarget, MeasuredItLoadsOneRowPerInkAndSavesEveryInkedChannel) {
  Rig rig;
  v2CustomCurveCreationViewController& w = *rig.window;
  w.loadChannels(fileFrom("Ink Separation Target.ti3", measuredTarget(threeGrays)));

  // The seven strips the printer had no ink for are named, and left out.
  ASSERT_EQ(rig.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.alertsShown()[0].messageText, "Strips Without Ink");
  // The first strip without ink is the fourth: it begins after 3 * 21 = 63 patches, hence 64 to
  // 84.
  EXPECT_NE(rig.presenter.alertsShown()[0].informativeText.find("strip 4 of 10 (patches 64\u201384)"), std::string::npos)
      << rig.presenter.alertsShown()[0].informativeText;
  EXPECT_EQ(rig.visibleRows(), 3u);
  std::vector<std::string> names;
  for (std::size_t row = 0; row < 3; ++row) names.push_back(w.inkRow(row).channelMenu->currentText().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Black", "Light Black", "Light Light Black"}));

  // Each row's curve runs one way, from the paper down to its ink's depth.
  rig.manager([&](v2CustomCurveCreationManager& m) {
    ASSERT_EQ(m.originalInkChannels.size(), 3u);
    for (std::size_t row = 0; row < 3; ++row) {
      const auto& ramp = m.originalInkChannels[row]->measurements;
      ASSERT_EQ(ramp.size(), 101u);
      // The direction is taken from the ramp's two ends, so the check holds whether the list
      // starts at the paper or at full ink. Steps may be level, and the tiny negative bound
      // absorbs rounding.
      const double way = ramp.back().L > ramp.front().L ? 1 : -1;
      for (std::size_t k = 1; k < ramp.size(); ++k)
        EXPECT_GE(way * (ramp[k].L - ramp[k - 1].L), -1e-9) << "row " << row << " step " << k;
      const double range = std::fabs(ramp.back().L - ramp.front().L);
      EXPECT_NEAR(range, threeGrays[row].depth, 1.5) << row;
    }
  });
  for (std::size_t row = 0; row < 3; ++row)
    if (w.inkRow(row).typeMenu->currentText() == "Not Used") w.inkRow(row).typeMenu->setCurrentText("Gray Curve 1");
  // The curves are not there as soon as the types are set, so the test waits for the graph before
  // it copies them.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return w.quadGraph()->hasPoints(); }));

  // Saved through the component editor as a .quad: the file carries, channel
  // by channel, the ink the window built, and no ink lands on a channel that
  // had no strip.
  const std::vector<std::vector<double>> built = w.quadGraph()->quadCurve;
  const std::vector<std::string> labels = w.quadGraph()->inkList;
  ASSERT_EQ(built.size(), labels.size());
  // The scene has to be registered before saveCurves asks for it. The registry is shared by the
  // process, which is why the test empties it at the end.
  ComponentCurveEditorViewController::registerScene();
  w.saveCurves();
  platform::SceneWindow* sheet = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<platform::SceneWindow*>(top);
          s && s->isVisible() && s->controllerAs<ComponentCurveEditorViewController>())
        sheet = s;
    return sheet != nullptr;
  }));
  auto* editor = sheet->controllerAs<ComponentCurveEditorViewController>();
  const fs::path folder = testsupport::temporaryHome() / "saved";
  fs::create_directories(folder);
  editor->saveAsPopup()->setCurrentIndex(0);
  // The answer is queued before the click that brings up the panel. It names a folder and not a
  // file, so the saved file is found afterwards by its extension.
  rig.presenter.answerPanel({folder});
  TestHarness::clickAt(editor, editor->findChild<QWidget*>("saveButton")->geometry().center());
  std::optional<fs::path> quadFile;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".quad") quadFile = entry.path();
  ASSERT_TRUE(quadFile);
  const auto quad = QuadDataFile::read(*quadFile);
  ASSERT_TRUE(quad && quad->inputQuadCurveArray);
  const auto& saved = *quad->inputQuadCurveArray;
  ASSERT_EQ(quad->inkList, labels);
  double inked = 0;
  for (std::size_t c = 0; c < labels.size(); ++c) {
    const bool hadStrip = labels[c] == "# K Curve" || labels[c] == "# LK Curve" || labels[c] == "# LLK Curve";
    for (std::size_t i = 0; i < 256; ++i) {
      // Built values are fractional and may leave the 16-bit range, while the file holds whole
      // numbers from 0 to 65535: a built 70000 is expected as 65535. One unit of difference is
      // allowed for rounding.
      EXPECT_NEAR(saved[c][i], std::clamp(std::round(built[c][i]), 0.0, 65535.0), 1.0) << labels[c] << " " << i;
      if (!hadStrip) {
        EXPECT_EQ(saved[c][i], 0) << labels[c] << " " << i;
      }
    }
    if (hadStrip) inked = std::max(inked, *std::max_element(saved[c].begin(), saved[c].end()));
  }
  // Without this, curves that were zero throughout would pass the comparison above.
  EXPECT_GT(inked, 30000);
  sheet->close();
  platform::SceneRegistry::shared().removeAll();
}

// Both cases spoil the second strip of an otherwise good reading. The alert must give the reason
// in words, and the session must be left without channels, not half loaded.
TEST(InkSeparationTarget, StripsThatDoNotRunFromLightToDarkAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<std::string()> file;
    const char* reason;
  };
  // The second strip's readings in reverse: it runs from full ink to the
  // paper while the others run from the paper to full ink.
  const auto oneReversed = [] {
    auto lines = platform::splitLinesLF(measuredTarget(threeGrays));
    // Compares whole lines, so BEGIN_DATA_FORMAT is not taken for the start of the data. The
    // iterator then points at the first patch.
    const auto begin = std::find(lines.begin(), lines.end(), "BEGIN_DATA") + 1;
    // Finds the third space from the end, where the three Lab values begin. The space stays with
    // the readings, so a row can be joined again without adding one.
    const auto labAt = [](const std::string& line) { return line.rfind(' ', line.rfind(' ', line.rfind(' ') - 1) - 1); };
    std::vector<std::string> readings;
    // The second strip is data rows 21 to 41. Its readings are copied out before a row is changed;
    // swapping in place would hand the second half readings that had already been replaced.
    for (auto it = begin + 21; it != begin + 42; ++it) readings.push_back(it->substr(labAt(*it)));
    for (std::size_t step = 0; step < 21; ++step) {
      auto& line = *(begin + 21 + std::ptrdiff_t(step));
      // Id, location and device values stay and just the readings move: the 0 % row gets the L*
      // 49.2 of full ink, the 100 % row the 95.2 of paper.
      line = line.substr(0, labAt(line)) + readings[20 - step];
    }
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  };
  // In the second case position 30 is the 45 % step of strip 2. Nine added to its 69.1 makes the
  // readings run 71.7, 78.1, 66.6, a rise in a ramp that should fall.
  const Case cases[] = {
      {"a strip read backwards",
       [&] { return oneReversed(); },
       "Strip 2 of 10 (patches 22\u201342) runs from dark to light (L* 49.2 to 95.2), the other way from the strip "
       "before it"},
      {"a reading that falls and rises",
       [] { return measuredTarget(threeGrays, [](std::size_t n) { return n == 30 ? 9.0 : 0.0; }); },
       "Strip 2 of 10 (patches 22\u201342) falls and rises"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.window->loadChannels(fileFrom("misordered.ti3", c.file()));
    ASSERT_FALSE(rig.presenter.alertsShown().empty());
    const auto alert = rig.presenter.alertsShown().back();
    EXPECT_EQ(alert.messageText, "Measurement Not Loaded");
    EXPECT_NE(alert.informativeText.find(c.reason), std::string::npos) << alert.informativeText;
    EXPECT_EQ(rig.window->session().channelCount(), 0u);
  }
}
