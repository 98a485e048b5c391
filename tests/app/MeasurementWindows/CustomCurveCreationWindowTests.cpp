/*
 * Drives the custom curve window as a user would and checks what reaches its widgets, its session
 * and the curve builder. A test makes a Rig, queues answers for the alerts it expects, hands a
 * measurement to loadChannels, then works the row controls; builder state is read through
 * withManager. Curves are built in the background, so tests wait for the quad graph before relying
 * on them. Measurements come from fixtures, generated text, or the shipped chart with simulated
 * inks printed on it. The scene registry and patch window are shared between tests, so those that
 * use them tidy up afterwards.
 */
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"
#include "VelinorApp/MeasurementWindows/ui/MultiCIELabGraph.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/MeasurementWindows/CustomCurveTestSupport.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <iostream>
#include <map>
#include <sstream>

using namespace app;
using customcurve_test::componentEditorSheet;
using platform::TestHarness;
using Window = v2CustomCurveCreationViewController;
namespace fs = std::filesystem;

namespace {

// Loads a fixture by name. The check is an EXPECT because an ASSERT cannot be used in a function
// that returns a value; on failure the test carries on with an empty MeasurementFile.
MeasurementFile inkStrips(const std::string& name) {
  auto file = loadMeasurementFile(measurementwindows_test::fixture(name));
  EXPECT_TRUE(file) << name;
  return file.value_or(MeasurementFile{});
}

// A Velinor measurement of `strips` ink strips, each running from paper to a
// different depth.
MeasurementFile syntheticStrips(int strips) {
  std::string text = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B\n";
  // The step number runs on across strips, so the second strip starts at 22. Strip boundaries are
  // not written anywhere in the text; they follow only from the 21 readings per strip.
  int step = 0;
  // Strip 0 falls 3.0 L* a step, from 95 to 35, and strip 1 falls 3.3 a step, to 29. The differing
  // depths give the inks an order by density.
  for (int s = 0; s < strips; ++s)
    for (int i = 0; i < 21; ++i)
      text += std::to_string(++step) + "\t" + std::to_string(95 - i * (3.0 + s * 0.3)) + "\t0.5\t-1\n";
  return measurementwindows_test::fileOf("strips.txt", text);
}

// A shown window wired to a scripted presenter, with shortcuts to the state the tests compare. The
// presenter is declared before the window so that it is destroyed after it: the window is given
// raw pointers to it.
struct Rig {
  platform::ScriptedPresenter presenter;
  // Held by pointer so that a test can destroy the window early while the presenter stays alive.
  std::unique_ptr<Window> window = std::make_unique<Window>();
  Rig() {
    window->setPresenters(&presenter, &presenter);
    window->resize(1180, 860);
    window->show();
  }
  std::size_t visibleRows() const {
    std::size_t n = 0;
    // isHidden reports the row's own hidden flag, so the count does not depend on whether the
    // window around it is on screen.
    for (std::size_t i = 0; i < maximumInkRows; ++i) n += window->inkRow(i).stackView->isHidden() ? 0 : 1;
    return n;
  }
  std::string channelTitle(std::size_t row) const {
    return window->inkRow(row).channelMenu->currentText().toStdString();
  }
  std::string typeTitle(std::size_t row) const { return window->inkRow(row).typeMenu->currentText().toStdString(); }
  // Runs `body` on the builder and hands back its result. Going through withManager also makes the
  // caller wait for a background run that is using the builder, which the weights test relies on.
  template <class F>
  auto manager(F&& body) {
    return window->session().model->withManager(std::forward<F>(body));
  }
  std::size_t channels() { return window->session().channelCount(); }
  // Waits until the quad graph holds points. It does not tell which build they came from, so after
  // a later change it may succeed at once on the curves already drawn.
  bool curvesShown() { return TestHarness::waitUntil([&] { return window->quadGraph()->hasPoints(); }); }
};

std::vector<std::string> items(const QComboBox* popup) {
  std::vector<std::string> titles;
  for (int i = 0; i < popup->count(); ++i) titles.push_back(popup->itemText(i).toStdString());
  return titles;
}

// Qt's setText does not emit editingFinished, which normally follows Return or loss of focus, so
// the signal is sent by hand to make the window take the text.
void typeInto(QLineEdit* field, const QString& text) {
  field->setText(text);
  emit field->editingFinished();
}

// The ink separation target the application ships, printed and measured.
const fs::path shippedTarget =
    fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Ink Separation Target.ti2";

// An ink as a printer lays it down: L* from the paper to its own depth, in a
// shape of its own, with its own tint.
struct Ink {
  double depth;  // L* below the paper at 100 %
  // Shape of the fall in L*: 1 would be a straight line, and larger values drop faster in the
  // light tones and flatten towards full ink.
  double gamma;
  // Shift in a* and b* at 100 %, added in proportion to the ink amount on top of the paper's own
  // 0.2 and -1.5.
  double a, b;
};
constexpr double paperL = 95.2;

struct Patch {
  // The location keeps the quotation marks it has in the chart file, so it can be written back out
  // unchanged.
  std::string id, location;
  std::vector<double> device;  // percent per chart channel
};

// Reads the patches between BEGIN_DATA and END_DATA, in file order. `header`, which may be null,
// receives the whole COLOR_REP line, not just its value.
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
      if (header && line.rfind("COLOR_REP", 0) == 0) *header = line;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string field; words >> field;) fields.push_back(field);
    Patch patch{fields.at(0), fields.at(1), {}};
    // The first two fields are the id and location and the last three are colour values, so only
    // the columns between them are device values. A row of 15 fields gives 10 channels, from
    // fields 2 to 11.
    for (std::size_t c = 2; c + 3 < fields.size(); ++c) patch.device.push_back(*platform::parseDouble(fields[c]));
    patches.push_back(patch);
  }
  return patches;
}

// The chart printed with `inks` on channels 1, 2, … or on the chart channels
// given (a channel without an ink prints nothing) and read patch by patch,
// listed as chartread lists them: in the chart's own patch order, with its
// locations and device values.
std::string measuredTarget(const std::vector<Ink>& inks, const std::function<double(std::size_t)>& noise = {},
                           const std::vector<std::size_t>& inkChannels = {}) {
  std::string colorRep;
  const auto patches = targetPatches(&colorRep);
  // Takes the text between the first and last quotation mark of the COLOR_REP line. It serves
  // twice: with _LAB added as the new colour representation, and as the prefix of the device
  // column names.
  const std::string rep = colorRep.substr(colorRep.find('"') + 1, colorRep.rfind('"') - colorRep.find('"') - 1);
  std::string text = "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"Argyll chartread\"\n"
                     "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"" + rep + "_LAB\"\n\n";
  const std::size_t channels = patches.front().device.size();
  // Besides the device columns there are five fields: id, location, L*, a* and b*. The count has
  // to agree with the format line and with the rows written below.
  text += "NUMBER_OF_FIELDS " + std::to_string(channels + 5) + "\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC";
  for (std::size_t c = 0; c < channels; ++c) text += " " + rep + "_" + std::to_string(c);
  text += " LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
  std::size_t n = 0;
  for (const auto& patch : patches) {
    double L = paperL, a = 0.2, b = -1.5;
    for (std::size_t i = 0; i < inks.size(); ++i) {
      // Ink i goes to channel i unless a channel is given for it. With {0, 6, 7} the second ink
      // prints on channel 6, and strips of unlisted channels stay bare paper.
      const std::size_t c = inkChannels.empty() ? i : inkChannels.at(i);
      const double t = c < patch.device.size() ? patch.device[c] / 100 : 0;
      if (t <= 0) continue;
      // Each ink darkens the paper by its own share. For the 78-deep black with gamma 1.9, t = 0.5
      // gives 1 - 0.5^1.9 = 0.73, so L* drops about 57 to 38; at t = 1 it reaches 95.2 - 78 =
      // 17.2.
      L -= inks[i].depth * (1 - std::pow(1 - t, inks[i].gamma));
      a += inks[i].a * t;
      b += inks[i].b * t;
    }
    // `n` is the zero-based patch number over the whole chart, so a noise function can single out
    // one reading: 30 is the tenth patch of the second strip.
    if (noise) L += noise(n);
    ++n;
    text += patch.id + " " + patch.location;
    for (double v : patch.device) text += " " + platform::formatC("%.5f", v);
    text += " " + platform::formatC("%.4f %.4f %.4f", L, a, b) + "\n";
  }
  return text + "END_DATA\n";
}

// Writes the text under the temporary home and loads it back from disk, so the test goes through
// the same file loader as the fixtures. A repeated name replaces the earlier file.
MeasurementFile fileFrom(const std::string& name, const std::string& text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  auto loaded = loadMeasurementFile(file);
  EXPECT_TRUE(loaded) << name;
  return loaded.value_or(MeasurementFile{});
}

// Black, light black and light light black: neutral inks of their own shapes.
const std::vector<Ink> threeGrays{{78, 1.9, 0.1, 0.4}, {46, 1.4, -0.2, -0.3}, {24, 1.1, 0.3, 0.6}};


}  // namespace

TEST(CustomCurveCreationWindow, ViewLoadsWithTheP800Menus) {
  Rig rig;
  Window& w = *rig.window;
  EXPECT_EQ(w.printModelPopupMenu()->currentText(), "P600/P800");
  EXPECT_EQ(items(w.printModelPopupMenu()),
            (std::vector<std::string>{"1400/1430", "P400", "x800-x890", "P600/P800", "P700/P900", "P4000/P6000/P8000",
                                      "x900", "P5000/P7000/P9000", "x600", "R1800"}));
  EXPECT_EQ(items(w.inksetTypePopupMenu()).size(), 9u);
  // Ten entries are eight inks between a prompt and "Not Used". The entry counts in the table
  // below include such entries too, so they are not ink counts.
  EXPECT_EQ(items(w.inkRow(9).channelMenu),
            (std::vector<std::string>{"Select Ink", "Black", "Cyan", "Magenta", "Yellow", "Light Cyan",
                                      "Light Magenta", "Light Black", "Light Light Black", "Not Used"}));
  // isVisibleTo asks whether the pop-up would show if the window did, so the result does not
  // depend on the window really being on screen.
  EXPECT_FALSE(w.exportModePopup()->isVisibleTo(&w));
  EXPECT_EQ(rig.visibleRows(), 10u);
  rig.manager([](v2CustomCurveCreationManager& m) {
    EXPECT_EQ(m.correctionCurveType, CorrectionCurveType::negative);
    EXPECT_EQ(m.printerModel, PrinterModelType::P800);
  });

  struct Case {
    const char* title;
    std::size_t channelItems;
    std::vector<std::string> inksets;
    const char* firstInk;
  };
  const Case cases[] = {
      {"x600", 9, {"UCK2", "PiezoProK4", "Custom"}, "Black"},
      {"R1800", 10, {"Custom"}, "Matte Black"},
      {"P700/P900", 12, {"PSeriesPro10", "PiezoProK4", "PiezoProK5", "Custom"}, "Black"},
      {"1400/1430", 8, {"Custom"}, "Black"},
  };
  for (const auto& c : cases) {
    w.printModelPopupMenu()->setCurrentText(c.title);
    EXPECT_EQ(items(w.inkRow(4).channelMenu).size(), c.channelItems) << c.title;
    // Index 1 skips the leading entry, which is the "Select Ink" prompt in the P600/P800 menu
    // above.
    EXPECT_EQ(items(w.inkRow(0).channelMenu)[1], c.firstInk) << c.title;
    EXPECT_EQ(items(w.inksetTypePopupMenu()), c.inksets) << c.title;
  }
  // The builder must have followed the last switch of the loop, so the expected model is that of
  // the final table entry, 1400/1430. Reordering the table changes this expectation.
  rig.manager([](v2CustomCurveCreationManager& m) { EXPECT_EQ(m.printerModel, PrinterModelType::SP1400); });
}

// Sixty-three readings are three strips of 21. The rows beyond the measured channels must
// disappear, and each remaining row must show the ink name the builder gave its channel, or "Not
// Used" if it gave none.
TEST(CustomCurveCreationWindow, ASixtyThreePatchFileShowsThreeRows) {
  Rig rig;
  Window& w = *rig.window;
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  EXPECT_TRUE(rig.presenter.alertsShown().empty());
  EXPECT_EQ(rig.channels(), 3u);
  EXPECT_EQ(rig.visibleRows(), 3u);
  for (std::size_t row = 0; row < 3; ++row) {
    const auto name = rig.manager([&](v2CustomCurveCreationManager& m) { return m.originalInkChannels[row]->inkName; });
    EXPECT_EQ(rig.channelTitle(row), name.value_or("Not Used")) << row;
    EXPECT_NE(rig.typeTitle(row), "") << row;
  }
  EXPECT_EQ(rig.channelTitle(0), "Black");
  EXPECT_EQ(w.multiCIELabGraph()->series().size() >= 3, true);
  // A strip of 21 readings is drawn as 101 points, the same length as the channel's measurements
  // in the builder.
  EXPECT_EQ(w.multiCIELabGraph()->series()[0].points.size(), 101u);
  ASSERT_TRUE(rig.curvesShown());
  // The graph lists a curve for each of the printer's eight channels, not only for the three inks
  // measured.
  EXPECT_EQ(w.quadGraph()->inkList.size(), 8u);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "custom-curve-creation"));
}

// Walks the channel count through 3, 3 after a cancel, 6, 8, and a refused 11, then through a
// refused and an accepted replacement. After a refusal the session must be exactly as before,
// including the file names and raw samples, not just the rows.
TEST(CustomCurveCreationWindow, AskingBeforeASecondFileCommitsOnlyWhatLoads) {
  Rig rig;
  Window& w = *rig.window;
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  auto firstName = w.session().rawMeasurementFileName;

  // The answer is queued before the load because the alert is asked and answered inside
  // loadChannels.
  rig.presenter.answerAlert("Cancel");
  w.loadChannels(inkStrips("ink-strips-50.txt"));
  const auto question = rig.presenter.alertsShown().back();
  EXPECT_EQ(question.messageText, "Measurement Data Already Loaded");
  EXPECT_EQ(question.informativeText, "Replace existing measurements or add these 2 channel(s) to them?");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Replace", "Add To Existing", "Cancel"}));
  EXPECT_EQ(rig.channels(), 3u);
  EXPECT_EQ(w.session().rawMeasurementFileName, firstName);

  rig.presenter.answerAlert("Add To Existing");
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  rig.presenter.answerAlert("Add To Existing");
  w.loadChannels(inkStrips("ink-strips-50.txt"));
  // 3 + 3 + 2: the 63-patch file was loaded and then added once more, and the 50-patch file brings
  // two channels.
  ASSERT_EQ(rig.channels(), 8u);
  EXPECT_EQ(rig.visibleRows(), 8u);
  EXPECT_EQ(rig.typeTitle(7), "Not Used");
  // Taken before the refused load so that a partial commit shows up even if the channel count is
  // unchanged.
  const auto samplesBefore = w.session().rawLocatedSamples.size();
  const auto nameBefore = w.session().rawMeasurementFileName;
  const auto hintBefore = rig.manager([](v2CustomCurveCreationManager& m) { return m.loadedMeasurementFileName; });

  rig.presenter.answerAlert("Add To Existing");
  // Two answers are needed here: the first for the replace-or-add question, the second for the
  // refusal that follows it. They are used in the order queued.
  rig.presenter.answerAlert("OK");
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  const auto refused = rig.presenter.alertsShown().back();
  EXPECT_EQ(refused.messageText, "Too Many Channels");
  EXPECT_EQ(refused.informativeText, "Adding would result in 11 channels. Maximum is 10.");
  EXPECT_EQ(rig.channels(), 8u);
  EXPECT_EQ(rig.visibleRows(), 8u);
  EXPECT_EQ(w.session().rawLocatedSamples.size(), samplesBefore);
  EXPECT_EQ(w.session().rawMeasurementFileName, nameBefore);
  EXPECT_EQ(rig.manager([](v2CustomCurveCreationManager& m) { return m.loadedMeasurementFileName; }), hintBefore);

  // Replacing keeps to the ten rows as well.
  rig.presenter.answerAlert("Replace");
  rig.presenter.answerAlert("OK");
  w.loadChannels(syntheticStrips(11));
  EXPECT_EQ(rig.presenter.alertsShown().back().informativeText, "Adding would result in 11 channels. Maximum is 10.");
  EXPECT_EQ(rig.channels(), 8u);
  rig.presenter.answerAlert("Replace");
  // This OK is for the "Inks Left Out" notice: ten channels fit the rows, though not the printer.
  rig.presenter.answerAlert("OK");
  w.loadChannels(syntheticStrips(10));
  EXPECT_EQ(rig.channels(), 10u);
  EXPECT_EQ(rig.visibleRows(), 10u);
  // Ten grays by density on a printer of eight channels: two find none free.
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Inks Left Out");
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(CustomCurveCreationWindow, AFirstFileOfMoreThanTenStripsIsRefused) {
  Rig rig;
  rig.window->loadChannels(syntheticStrips(12));
  // With nothing loaded there is no replace-or-add question, so the refusal is the only alert.
  ASSERT_EQ(rig.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.alertsShown()[0].messageText, "Too Many Channels");
  EXPECT_EQ(rig.channels(), 0u);
  // A window without a measurement shows its ten rows, so the refusal leaves it as it was when it
  // opened.
  EXPECT_EQ(rig.visibleRows(), 10u);
}

TEST(CustomCurveCreationWindow, UnreadableFilesChangeNothing) {
  // An unknown first line, and a format we recognise but have no reader for.
  const std::pair<const char*, const char*> files[] = {
      {"noise.txt", "not a measurement\n1 2 3\n"},
      {"munki.txt", "Name\tL\ta\tb\nA1\t95\t0\t0\n"},
  };
  for (const auto& [name, text] : files) {
    // A fresh rig for each file keeps the alert count and the empty session specific to that file.
    Rig rig;
    rig.window->loadChannels(measurementwindows_test::fileOf(name, text));
    ASSERT_EQ(rig.presenter.alertsShown().size(), 1u) << name;
    EXPECT_EQ(rig.presenter.alertsShown()[0].messageText, "Failed to Load Measurement Data") << name;
    EXPECT_EQ(rig.channels(), 0u);
    EXPECT_FALSE(rig.window->session().rawMeasurementFileName);
  }
}

TEST(CustomCurveCreationWindow, RowControlsReachTheBuilder) {
  Rig rig;
  Window& w = *rig.window;
  // Before any measurement the rows change nothing.
  w.inkRow(0).typeMenu->setCurrentText("Gray Curve 2");
  EXPECT_EQ(rig.channels(), 0u);

  w.loadChannels(inkStrips("ink-strips-63.txt"));
  ASSERT_TRUE(rig.curvesShown());
  w.inkRow(0).typeMenu->setCurrentText("Gray Curve 1");
  w.inkRow(1).typeMenu->setCurrentText("Gray Curve 1");
  // The ink name and curve type together are the key under which the session keeps a limit, so
  // both are taken from the row before its controls are moved.
  const auto row0 = w.rowSelection(0);
  ASSERT_EQ(row0.second, CurveType::GrayCurve1);

  // The sliders count in tenths of a percent: 625 is 62.5 %, and a typed 40 puts the slider at
  // 400.
  w.inkRow(0).limitSlider->setValue(625);
  EXPECT_EQ(w.inkRow(0).limitLabel->text(), "62.5");
  EXPECT_EQ(w.session().inkLimit(row0.first, CurveType::GrayCurve1), 62.5);
  typeInto(w.inkRow(0).limitLabel, "40");
  EXPECT_EQ(w.inkRow(0).limitSlider->value(), 400);
  EXPECT_EQ(w.session().inkLimit(row0.first, CurveType::GrayCurve1), 40.0);
  // Text that is not a number counts as zero; it does not restore the previous limit.
  typeInto(w.inkRow(0).limitLabel, "none");
  EXPECT_EQ(w.inkRow(0).limitSlider->value(), 0);
  EXPECT_EQ(w.session().inkLimit(row0.first, CurveType::GrayCurve1), 0.0);
  typeInto(w.inkRow(0).limitLabel, "100");

  const auto overlapsOf = [&](std::size_t row) {
    return rig.manager([&](v2CustomCurveCreationManager& m) {
      return std::pair(m.originalInkChannels[row]->startingOverlap, m.originalInkChannels[row]->endingOverlap);
    });
  };
  w.inkRow(0).endingOverlapSlider->setValue(80);
  w.inkRow(0).startingOverlapSlider->setValue(200);
  EXPECT_EQ(w.inkRow(0).startingOverlapLabel->text(), "20.0");
  // The builder gets three quarters of what the row shows: 20.0 becomes 15.0 and 8.0 becomes 6.0.
  // Further down, 12 and 4 become 9 and 3 in the same way. The labels keep the unscaled value.
  EXPECT_EQ(overlapsOf(0), std::pair(15.0, 6.0));
  w.inkRow(0).endingOverlapSlider->setValue(40);
  typeInto(w.inkRow(0).startingOverlapLabel, "12");
  EXPECT_EQ(w.inkRow(0).startingOverlapSlider->value(), 120);
  EXPECT_EQ(overlapsOf(0), std::pair(9.0, 3.0));

  // A rename to another row's ink leaves that row's channel in its curve.
  const auto inGray1 = [&](std::size_t row) {
    return rig.manager([&](v2CustomCurveCreationManager& m) {
      const auto& list = m.grayCurve1InkChannelSettings;
      return std::find(list.begin(), list.end(), m.originalInkChannels[row]) != list.end();
    });
  };
  ASSERT_TRUE(inGray1(0));
  ASSERT_TRUE(inGray1(1));
  w.inkRow(1).channelMenu->setCurrentText(QString::fromStdString(row0.first));
  EXPECT_TRUE(inGray1(0));
  EXPECT_TRUE(inGray1(1));
  // Both rows now name the same ink. Removing by name could take out row 0's channel instead of,
  // or along with, row 1's.
  w.inkRow(1).typeMenu->setCurrentText("Not Used");
  EXPECT_TRUE(inGray1(0));
  EXPECT_FALSE(inGray1(1));

  w.inkRow(2).typeMenu->setCurrentText("Shared Gray Ink");
  rig.manager([&](v2CustomCurveCreationManager& m) {
    const auto& own = m.originalInkChannels[2];
    // A shared ink belongs to both gray curves, exactly once in each; counting instead of finding
    // also catches a channel added twice.
    EXPECT_EQ(std::count(m.grayCurve1InkChannelSettings.begin(), m.grayCurve1InkChannelSettings.end(), own), 1);
    EXPECT_EQ(std::count(m.grayCurve2InkChannelSettings.begin(), m.grayCurve2InkChannelSettings.end(), own), 1);
  });

  // Automatic limits write the builder's limits back into the used rows only.
  w.inkRow(1).limitSlider->setValue(333);
  w.autoLimitButton()->click();
  const auto [name0, role0] = w.rowSelection(0);
  EXPECT_EQ(w.inkRow(0).limitLabel->text().toStdString(),
            platform::formatC("%.1f", *w.session().inkLimit(name0, role0)));
  EXPECT_EQ(w.inkRow(1).limitSlider->value(), 333);

  w.partitionShapeToggle()->setChecked(true);
  EXPECT_TRUE(rig.manager([](v2CustomCurveCreationManager& m) { return m.usePartitionHermite; }));
}

// The four percentage controls are numbered curve 1, curve 2, toner 1, toner 2. Their sliders
// count in tenths of a percent while the builder holds fractions, so 755 is shown as 75.5 and
// stored as 0.755. Toner 1 is never touched and must stay at full.
TEST(CustomCurveCreationWindow, PercentagesFollowEachOtherAndRebuildInTheBackground) {
  Rig rig;
  Window& w = *rig.window;
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  ASSERT_TRUE(rig.curvesShown());
  typeInto(w.curvePercentTextField(1), "50");
  EXPECT_EQ(w.curvePercentSlider(1)->value(), 500);
  w.curvePercentSlider(3)->setValue(250);
  w.curvePercentSlider(0)->setValue(755);
  EXPECT_EQ(w.curvePercentTextField(0)->text(), "75.5");
  rig.manager([](v2CustomCurveCreationManager& m) {
    EXPECT_DOUBLE_EQ(m.curve1Percent, 0.755);
    EXPECT_DOUBLE_EQ(m.curve2Percent, 0.5);
    EXPECT_DOUBLE_EQ(m.toner2Percent, 0.25);
    EXPECT_DOUBLE_EQ(m.toner1Percent, 1.0);
  });
  EXPECT_EQ(w.curvePercentSlider(2)->value(), 1000);

  // A run still queued when the window goes finds no window.
  w.curvePercentSlider(0)->setValue(300);
  // The window is destroyed with a rebuild just requested; pumping the event loop afterwards lets
  // any callback still queued run, and it must not reach the dead window.
  rig.window.reset();
  TestHarness::pump();
}

TEST(CustomCurveCreationWindow, TypedWeightsAndLimitsStopAtAHundredPercent) {
  Rig rig;
  Window& w = *rig.window;
  w.loadChannels(inkStrips("ink-strips-63.txt"));
  ASSERT_TRUE(rig.curvesShown());
  // The largest value in the builder's final curves, or 0 if there are none, in which case the
  // lower bound asserted on atFull fails at once.
  const auto largestValue = [&] {
    return rig.manager([](v2CustomCurveCreationManager& m) {
      double largest = 0;
      for (const auto& curve : m.finalOutputQuad.value_or(v2CustomCurveCreationManager::Curves{}))
        for (double v : curve) largest = std::max(largest, v);
      return largest;
    });
  };
  // What 100 % gives: the ceiling that typing more must not pass.
  typeInto(w.inkRow(0).limitLabel, "100");
  const double atFull = largestValue();
  ASSERT_GT(atFull, 30000);
  // 65535 is the top of the 16-bit range the curves are written in.
  ASSERT_LE(atFull, 65535);

  typeInto(w.inkRow(0).limitLabel, "150");
  EXPECT_EQ(w.inkRow(0).limitLabel->text(), "100.0");
  EXPECT_EQ(w.inkRow(0).limitSlider->value(), 1000);
  const auto [name, role] = w.rowSelection(0);
  EXPECT_EQ(w.session().inkLimit(name, role), 100.0);
  typeInto(w.inkRow(0).limitLabel, "-20");
  EXPECT_EQ(w.inkRow(0).limitLabel->text(), "0.0");
  EXPECT_EQ(w.session().inkLimit(name, role), 0.0);
  typeInto(w.inkRow(0).limitLabel, "40.25");
  // 40.25 falls between two slider positions, so this shows that the session gets the typed number
  // itself and not one read back from the slider.
  EXPECT_EQ(w.session().inkLimit(name, role), 40.25);
  // Back to full, so that the later comparison with atFull is made at the same limit.
  typeInto(w.inkRow(0).limitLabel, "100");

  for (int tag : {0, 1}) {
    typeInto(w.curvePercentTextField(tag), "150");
    EXPECT_EQ(w.curvePercentTextField(tag)->text(), "100.0") << tag;
    EXPECT_EQ(w.curvePercentSlider(tag)->value(), 1000) << tag;
  }
  rig.manager([](v2CustomCurveCreationManager& m) {
    EXPECT_EQ(m.curve1Percent, 1.0);
    EXPECT_EQ(m.curve2Percent, 1.0);
    return 0;
  });
  // The background run has finished once the manager answers again.
  EXPECT_LE(largestValue(), atFull);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "custom-curve-creation-weights"));
  typeInto(w.curvePercentTextField(0), "-5");
  EXPECT_EQ(w.curvePercentTextField(0)->text(), "0.0");
  EXPECT_EQ(rig.manager([](v2CustomCurveCreationManager& m) { return m.curve1Percent; }), 0.0);
}

// Follows showing and saving from an empty window to an open editor. Each missing piece in turn
// has its own message: no measurement, no curves, and no registered editor.
TEST(CustomCurveCreationWindow, PatchesAndSaving) {
  Rig rig;
  Window& w = *rig.window;
  // Before any file: nothing loaded yet, not a failure.
  w.findChild<QPushButton*>("showMeasuredPatchGrid")->click();
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "No Measurement Data Loaded");
  w.saveCurves();
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "No Curve Data");
  EXPECT_EQ(rig.presenter.alertsShown().back().informativeText, "Generate curves before saving.");

  w.loadChannels(inkStrips("ink-strips-63.txt"));
  w.showMeasuredPatchGrid();
  auto& panel = MeasuredPatchGridWindowController::shared();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel.window()->isVisible(); }));
  EXPECT_EQ(panel.window()->windowTitle(), "Measured Patches — ink-strips-63.txt");
  // The patch window is a shared instance, so it is closed here to keep it from staying open into
  // later tests.
  panel.window()->close();

  w.inkRow(0).typeMenu->setCurrentText("Gray Curve 1");
  ASSERT_TRUE(rig.curvesShown());
  // Emptying the registry leaves saveCurves with curves but no editor scene to open. Registering
  // the scene below is all that is needed for the same call to succeed.
  platform::SceneRegistry::shared().removeAll();
  w.saveCurves();
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Editor Unavailable");

  ComponentCurveEditorViewController::registerScene();
  // A successful save raises no alert, so an unchanged count tells it from the earlier attempts.
  const std::size_t alerts = rig.presenter.alertsShown().size();
  w.saveCurves();
  EXPECT_EQ(rig.presenter.alertsShown().size(), alerts);
  platform::SceneWindow* sheet = componentEditorSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  const auto* editor = sheet->controllerAs<ComponentCurveEditorViewController>();
  ASSERT_TRUE(editor->profile);
  EXPECT_EQ(editor->profile->profileName, "CustomCurve");
  EXPECT_GE(editor->profile->inkComponents.size(), 1u);
  sheet->close();
  platform::SceneRegistry::shared().removeAll();
}

TEST(CustomCurveCreationWindow, BuilderReportsOnTheRows) {
  Rig rig;
  Window& w = *rig.window;
  // One more assignment than there are rows: the first ten are shown and the eleventh must be
  // ignored without reaching past the last row.
  CustomCurveCreationDelegate::Classification eleven(11, {"", CurveType::TonerCurve1});
  eleven[0].second = CurveType::SharedGrayInk;
  w.showCurveTypeAssignments(eleven, InksetType::Dual);
  EXPECT_EQ(rig.typeTitle(0), "Shared Gray Ink");
  EXPECT_EQ(rig.typeTitle(9), "Toner Curve 1");
  EXPECT_EQ(w.inksetTypePopupMenu()->currentText(), "PSeriesPro10");
  w.printModelPopupMenu()->setCurrentText("P4000/P6000/P8000");
  w.printModelPopupMenu()->setCurrentText("P600/P800");
  // The same Dual type showed as PSeriesPro10 above and shows as PiezoProK4 once the printer has
  // been switched away and back, so the title depends on the window's state as well as on the
  // argument. The empty list is accepted.
  w.showCurveTypeAssignments({}, InksetType::Dual);
  EXPECT_EQ(w.inksetTypePopupMenu()->currentText(), "PiezoProK4");

  // A pop-up without "Shared Gray Ink" shows such an ink as the first gray curve.
  QComboBox* type = w.inkRow(2).typeMenu;
  type->removeItem(type->findText("Shared Gray Ink"));
  w.applyChannelAssignments({{"Cyan", CurveType::SharedGrayInk}}, 2);
  EXPECT_EQ(rig.typeTitle(2), "Gray Curve 1");
  EXPECT_EQ(rig.channelTitle(2), "Cyan");
  // The second argument is the first row to fill. Starting at row 9, Yellow takes the last row and
  // Black has none left.
  w.applyChannelAssignments({{"Yellow", CurveType::GrayCurve2}, {"Black", CurveType::GrayCurve2}}, 9);
  EXPECT_EQ(rig.channelTitle(9), "Yellow");

  // An empty curve list leaves the quad graph's picture.
  w.showQuadCurves({std::vector<double>(256, 30000.0)});
  ASSERT_TRUE(w.quadGraph()->hasPoints());
  w.showQuadCurves({});
  EXPECT_TRUE(w.quadGraph()->hasPoints());
}

// The strip splitting relies on this layout: 210 patches are 10 channels of 21 steps. Patch 43,
// for example, is strip 2, step 1, so its location is C2 and only channel 2 prints, at 5 %.
TEST(InkSeparationTarget, TheShippedChartIsOneStripPerInkInTheOrderTheWindowSplits) {
  const auto patches = targetPatches(nullptr);
  ASSERT_EQ(patches.size(), 210u);
  ASSERT_EQ(patches.front().device.size(), 10u);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const std::size_t strip = i / 21, step = i % 21;
    EXPECT_EQ(patches[i].location, "\"" + std::string(1, char('A' + strip)) + std::to_string(step + 1) + "\"") << i;
    // Its own channel alone, 0 … 100 % in steps of 5.
    for (std::size_t c = 0; c < 10; ++c)
      EXPECT_NEAR(patches[i].device[c], c == strip ? 5.0 * double(step) : 0.0, 0.01) << i << " channel " << c;
  }
}

// Takes three simulated inks through the whole path: reading the chart, splitting it into rows,
// building curves, and saving a .quad that is read back and compared with what the window showed.
TEST(InkSeparationTarget, MeasuredItLoadsOneRowPerInkAndSavesEveryInkedChannel) {
  Rig rig;
  Window& w = *rig.window;
  // Printed by the printer's K, LK and LLK channels: strips A, G and H.
  w.loadChannels(fileFrom("Ink Separation Target.ti3", measuredTarget(threeGrays, {}, {0, 6, 7})));

  // The seven strips the printer had no ink for are named as the chart
  // names them (by the ink of the printer's channel each one carries, and by
  // strip letter), and left out.
  ASSERT_EQ(rig.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.alertsShown()[0].messageText, "Strips Without Ink");
  EXPECT_EQ(rig.presenter.alertsShown()[0].informativeText,
            "These strips carry no ink, so no channel was made from them: C (strip B), M (strip C), Y (strip D), "
            "LC (strip E), LM (strip F), strip I, strip J. Their L* spans less than 3.0, as on unprinted paper.");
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
      // The sign of the overall change makes the check work whichever end the ramp starts from;
      // what matters is that no step goes back, apart from rounding.
      const double way = ramp.back().L > ramp.front().L ? 1 : -1;
      for (std::size_t k = 1; k < ramp.size(); ++k)
        EXPECT_GE(way * (ramp[k].L - ramp[k - 1].L), -1e-9) << "row " << row << " step " << k;
      const double range = std::fabs(ramp.back().L - ramp.front().L);
      // Rows come in the order of threeGrays, so the row number also picks the depth. The
      // tolerance of 1.5 L* leaves room for the conversion from 21 readings to 101 points.
      EXPECT_NEAR(range, threeGrays[row].depth, 1.5) << row;
    }
  });
  // A row left at "Not Used" would put no ink in the saved file, and the check that each inked
  // channel has a strong peak would fail.
  for (std::size_t row = 0; row < 3; ++row)
    if (w.inkRow(row).typeMenu->currentText() == "Not Used") w.inkRow(row).typeMenu->setCurrentText("Gray Curve 1");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return w.quadGraph()->hasPoints(); }));

  // Saved through the component editor as a .quad: the file carries, channel
  // by channel, the ink the window built, and no ink lands on a channel that
  // had no strip.
  const std::vector<std::vector<double>> built = w.quadGraph()->quadCurve;
  const std::vector<std::string> labels = w.quadGraph()->inkList;
  ASSERT_EQ(built.size(), labels.size());
  ComponentCurveEditorViewController::registerScene();
  w.saveCurves();
  platform::SceneWindow* sheet = componentEditorSheet();
  ASSERT_TRUE(sheet);
  auto* editor = sheet->controllerAs<ComponentCurveEditorViewController>();
  // A folder of its own, so that the .quad found in it can only come from this save.
  const fs::path folder = testsupport::temporaryHome() / "saved";
  fs::create_directories(folder);
  editor->saveAsPopup()->setCurrentIndex(0);
  // The folder is queued before the click, since the panel asks for it while the save is running.
  rig.presenter.answerPanel({folder});
  TestHarness::clickAt(editor, editor->findChild<QWidget*>("saveButton")->geometry().center());
  std::optional<fs::path> quadFile;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".quad") quadFile = entry.path();
  ASSERT_TRUE(quadFile);
  const auto quad = QuadDataFile::read(*quadFile);
  ASSERT_TRUE(quad && quad->inputQuadCurveArray);
  const auto& saved = *quad->inputQuadCurveArray;
  // The loop below uses one index for the labels, the built curves and the saved ones, so their
  // order must agree.
  ASSERT_EQ(quad->inkList, labels);
  double inked = 0;
  for (std::size_t c = 0; c < labels.size(); ++c) {
    const bool hadStrip = labels[c] == "# K Curve" || labels[c] == "# LK Curve" || labels[c] == "# LLK Curve";
    for (std::size_t i = 0; i < 256; ++i) {
      // The file holds whole numbers within 16 bits, so the built value is rounded and clamped
      // first: 1234.6 is compared as 1235, give or take one.
      EXPECT_NEAR(saved[c][i], std::clamp(std::round(built[c][i]), 0.0, 65535.0), 1.0) << labels[c] << " " << i;
      if (!hadStrip) {
        EXPECT_EQ(saved[c][i], 0) << labels[c] << " " << i;
      }
    }
    if (hadStrip) inked = std::max(inked, *std::max_element(saved[c].begin(), saved[c].end()));
  }
  EXPECT_GT(inked, 30000);

  // Each ink takes its own part of the tone range: the black the dark end,
  // the lighter inks earlier, one after the other.
  struct Peak {
    const char* channel;
    std::size_t from, to;  // where its largest value lies
  };
  // The positions are indexes into 256 steps from no ink to full. Light black may peak at 96 to
  // 192, about 38 to 75 %, and light light black at 32 to 112, about 13 to 44 %.
  const Peak peaks[] = {{"# K Curve", 255, 255}, {"# LK Curve", 96, 192}, {"# LLK Curve", 32, 112}};
  std::vector<std::size_t> peakAt;
  for (const auto& peak : peaks) {
    const auto slot = std::find(labels.begin(), labels.end(), peak.channel);
    ASSERT_NE(slot, labels.end()) << peak.channel;
    const auto& curve = saved[static_cast<std::size_t>(slot - labels.begin())];
    // max_element returns the first of equal values, so for the black to peak at 255 its last
    // entry must be larger than the rest; a flat top reaching back from the end would fail.
    const auto top = std::max_element(curve.begin(), curve.end());
    const auto at = static_cast<std::size_t>(top - curve.begin());
    std::cout << peak.channel << " peaks at " << *top << ", index " << at << "\n";
    EXPECT_GT(*top, 45000) << peak.channel;
    EXPECT_GE(at, peak.from) << peak.channel;
    EXPECT_LE(at, peak.to) << peak.channel;
    peakAt.push_back(at);
  }
  // The two lighter inks' ranges overlap from 96 to 112, so the ranges alone do not prove the
  // order of the peaks.
  EXPECT_GT(peakAt[0], peakAt[1]);
  EXPECT_GT(peakAt[1], peakAt[2]);
  sheet->close();
  platform::SceneRegistry::shared().removeAll();
}

TEST(InkSeparationTarget, StripsThatDoNotRunFromLightToDarkAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    // A function, so that the chart text is built only when its case runs.
    std::function<std::string()> file;
    const char* reason;
  };
  // The second strip's readings in reverse: it runs from full ink to the
  // paper while the others run from the paper to full ink.
  const auto oneReversed = [] {
    auto lines = platform::splitLinesLF(measuredTarget(threeGrays));
    const auto begin = std::find(lines.begin(), lines.end(), "BEGIN_DATA") + 1;
    // Finds the third space from the end, where the three colour values begin. The cut includes
    // that space, so the pieces join up again without adding one.
    const auto labAt = [](const std::string& line) { return line.rfind(' ', line.rfind(' ', line.rfind(' ') - 1) - 1); };
    std::vector<std::string> readings;
    // The readings are collected before any line is changed; swapping in place would overwrite the
    // first half before it had been copied. Only the colours move, so ids, locations and device
    // values still describe a correct chart.
    for (auto it = begin + 21; it != begin + 42; ++it) readings.push_back(it->substr(labAt(*it)));
    for (std::size_t step = 0; step < 21; ++step) {
      auto& line = *(begin + 21 + std::ptrdiff_t(step));
      line = line.substr(0, labAt(line)) + readings[20 - step];
    }
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  };
  const Case cases[] = {
      {"a strip read backwards",
       [&] { return oneReversed(); },
       "Strip 2 of 10 (patches 22\u201342) runs from dark to light (L* 49.2 to 95.2), the other way from the "
       "strips before it"},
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
    // Only part of the text is compared, since the message may say more than the reason. A refused
    // file must also leave the session without channels.
    EXPECT_NE(alert.informativeText.find(c.reason), std::string::npos) << alert.informativeText;
    EXPECT_EQ(rig.window->session().channelCount(), 0u);
  }
}
