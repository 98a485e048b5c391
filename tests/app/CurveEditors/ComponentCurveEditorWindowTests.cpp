#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveFiles/VLNtoQuadEncoder.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/YUpCanvas.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include "tests/app/CurveEditors/RecordingDesktop.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

namespace {

namespace fs = std::filesystem;
using platform::TestHarness;
using Curves = std::vector<std::vector<double>>;
using Window = app::ComponentCurveEditorViewController;

// Eight channels; K at full ink on its last 12 steps, well below it before.
std::shared_ptr<app::VLN_InkComponent> component(const std::string& name, double scale = 1) {
  auto c = std::make_shared<app::VLN_InkComponent>(name);
  c->inkList = std::vector<std::string>{"# K Curve",  "# C Curve",  "# M Curve",  "# Y Curve",
                                        "# LC Curve", "# LM Curve", "# LK Curve", "# LLK Curve"};
  Curves curves;
  for (int ch = 0; ch < 8; ++ch) {
    std::vector<double> channel(256);
    for (int s = 0; s < 256; ++s) channel[std::size_t(s)] = scale * (30000.0 - 3000 * ch) * s / 255;
    curves.push_back(channel);
  }
  for (int s = 244; s < 256; ++s) curves[0][std::size_t(s)] = 65535;
  c->curveArray = curves;
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 21; ++i) lab.emplace_back(95 - 4.5 * i, 0.2, -0.4);
  c->labArray = lab;
  return c;
}

struct Rig {
  platform::ScriptedPresenter presenter;
  curveeditors_test::RecordingDesktop desktop;
  std::unique_ptr<Window> window;
  std::shared_ptr<app::VLN_Profile> profile = std::make_shared<app::VLN_Profile>();
  explicit Rig(std::vector<std::shared_ptr<app::VLN_InkComponent>> components) {
    profile->inkComponents = std::move(components);
    Window::registerScene();
    window = Window::present(profile);
    window->services.alerts = &presenter;
    window->services.panels = &presenter;
    window->services.desktop = &desktop;
    window->show();
    TestHarness::waitUntil([&] { return !window->quadGraph()->series().empty(); });
  }
  ~Rig() { platform::SceneRegistry::shared().removeAll(); }
};

std::string jq(const fs::path& file, const std::string& filter) {
  const auto result = curvefiles_test::runTool("jq", {"-c", filter, file.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return result.standardOutput;
}

// A gray component as the curve creation window makes one: K comes in late,
// LK rises to a plateau and hands over to K in a few steps at the end, LLK
// rises early. Between the hand editor's points (every 12th step) these
// channels do things no curve through the points does. Whole values, or
// with fractions as the curve creation window leaves them.
std::shared_ptr<app::VLN_InkComponent> handedOver(bool whole = true) {
  auto c = component("Gray_Curve_1");
  Curves curves(8, std::vector<double>(256, 0));
  const auto value = [whole](double v) { return whole ? std::round(v) : std::floor(v) + 0.5 + 0.25 * std::sin(v); };
  for (int s = 0; s < 256; ++s) {
    const auto at = std::size_t(s);
    curves[0][at] = s < 150 ? 0 : value(65535 * std::pow((s - 150) / 105.0, 1.6));
    curves[6][at] = s <= 200 ? value(61250 * std::pow(s / 200.0, 1.3)) : s <= 246 ? (whole ? 61250 : 61250.5) : value(61250 * (255 - s) / 9.0);
    curves[7][at] = value(38000 * std::sin(3.14159265358979 * s / 255.0));
  }
  c->curveArray = curves;
  return c;
}

// The value the editor's line stands at over a step, read from its pixels:
// the middle of the run of pixels dark as the line, away from the frame.
double drawnValueAt(app::QuadCurveEditorView* editor, int step) {
  const QImage image = editor->grab().toImage();
  const int x = int(std::lround(step / 255.0 * editor->width()));
  double sum = 0;
  int n = 0;
  for (int y = 4; y < image.height() - 4; ++y) {
    const QColor pixel = image.pixelColor(x, y);
    if (pixel.red() < 150 && std::abs(pixel.red() - pixel.blue()) < 12) sum += y, ++n;
  }
  return n ? (editor->height() - sum / n) / editor->height() * 65535 : -1;
}

Curves savedQuad(Rig& rig, const fs::path& folder) {
  fs::create_directories(folder);
  rig.window->saveAsPopup()->setCurrentIndex(0);
  rig.presenter.answerPanel({folder});
  TestHarness::clickAt(rig.window.get(), rig.window->findChild<QWidget*>("saveButton")->geometry().center());
  const auto quad = app::QuadDataFile::read(folder / "Gray_Curve_1.quad");
  EXPECT_TRUE(quad && quad->inputQuadCurveArray) << folder;
  return quad && quad->inputQuadCurveArray ? *quad->inputQuadCurveArray : Curves{};
}

// LK in the hand editor: it draws the channel as it is; Accept with no point
// moved saves every value as before; with one point dragged, LK is saved as
// drawn there and keeps its own values wherever no neighbouring point moved,
// and the other channels stay as they were.
TEST(ComponentCurveEditorWindow, AcceptKeepsWhatNoPointMoved) {
  for (const bool whole : {true, false})
  for (bool drag : {false, true}) {
    SCOPED_TRACE(std::string(drag ? "a point dragged" : "nothing moved") + (whole ? ", whole values" : ", fractions"));
    Rig rig({handedOver(whole)});
    Window& w = *rig.window;
    const Curves made = *rig.profile->inkComponents[0]->curveArray;
    const fs::path folder = testsupport::temporaryHome() / (drag ? "dragged" : "untouched") / (whole ? "whole" : "fractions");
    const Curves before = savedQuad(rig, folder / "before");
    // A .quad holds whole values: fractions are cut.
    Curves stored = made;
    for (auto& channel : stored)
      for (double& v : channel) v = std::trunc(v);
    ASSERT_EQ(before, stored);

    w.channelMenu()->setCurrentIndex(7);
    emit w.channelMenu()->activated(7);
    ASSERT_EQ(w.channelMenu()->currentText(), "# LK Curve");
    app::QuadCurveEditorView* editor = w.curveEditor();
    ASSERT_TRUE(editor->isVisibleTo(&w));
    const double pixel = 65535.0 / editor->height();
    for (int s : {100, 230, 250})
      EXPECT_NEAR(drawnValueAt(editor, s), made[6][std::size_t(s)], 3 * pixel) << "drawn at step " << s;

    double released = 0;
    if (drag) {
      const QPoint from = platform::YUpCanvas::toWidget(editor->inputCurveValues[10], editor->height()).toPoint();
      TestHarness::dragMouse(editor, from, from - QPoint(0, 30));
      released = (editor->height() - (from.y() - 30)) / double(editor->height()) * 65535;
    }
    w.findChild<QPushButton*>("acceptButton")->click();
    const Curves after = savedQuad(rig, folder / "after");
    ASSERT_EQ(after.size(), 8u);
    if (!drag) {
      EXPECT_EQ(after, before);
      continue;
    }
    // Only the two stretches beside step 120 are drawn anew, through the
    // dragged point and without turning back between it and its neighbours.
    for (std::size_t s = 0; s < 256; ++s)
      if (s <= 108 || s >= 132) {
        EXPECT_EQ(after[6][s], before[6][s]) << s;
      }
    EXPECT_NEAR(after[6][120], released, pixel + 1);
    EXPECT_GT(after[6][120], before[6][120] + 10 * pixel);
    for (std::size_t s = 109; s < 132; ++s) {
      const double from = after[6][s < 120 ? 108 : 120], to = after[6][s < 120 ? 120 : 132];
      EXPECT_GE(after[6][s], std::min(from, to)) << s;
      EXPECT_LE(after[6][s], std::max(from, to)) << s;
    }
    for (std::size_t c = 0; c < 8; ++c)
      if (c != 6) {
        EXPECT_EQ(after[c], before[c]) << c;
      }
  }
}

TEST(ComponentCurveEditorWindow, PresentNeedsTheScene) {
  platform::SceneRegistry::shared().removeAll();
  EXPECT_EQ(Window::present(std::make_shared<app::VLN_Profile>()), nullptr);
  Window::registerScene();
  EXPECT_NE(Window::present(std::make_shared<app::VLN_Profile>()), nullptr);
  platform::SceneRegistry::shared().removeAll();
}

TEST(ComponentCurveEditorWindow, RenameSuggestsTheInksColourNotThePapers) {
  // A component's Lab ramp from paper to full ink; a bright paper's bluish
  // tint shows through the ink as much as the ink lets light through.
  struct Case {
    const char* title;
    double paperA, paperB, inkA, inkB;
    const char* suggestion;
  };
  const Case cases[] = {
      {"gray on neutral paper", 0, 0, 0, 0, "Black"},
      {"gray on bright paper", -3, -18.6, 0, 0, "Black"},
      {"cyan on bright paper", -3, -18.6, -30, -35, "Cyan"},
      {"yellow on bright paper", -3, -18.6, -4, 70, "Yellow"},
  };
  for (const auto& c : cases) {
    auto gray = component("Gray_Curve_1");
    std::vector<shared::CIELab> lab;
    for (int i = 0; i < 21; ++i) {
      const double coverage = i / 20.0, L = 95 - 70 * coverage, through = (L + 16) / (95 + 16);
      lab.emplace_back(L, c.inkA * coverage + c.paperA * through, c.inkB * coverage + c.paperB * through);
    }
    gray->labArray = lab;
    Rig rig({gray});
    TestHarness::rightClickAt(rig.window->componentMenu(), QPoint(10, 10));
    ASSERT_TRUE(rig.window->contextMenu()) << c.title;
    rig.presenter.answerAlert("Cancel");
    rig.window->contextMenu()->actions()[0]->trigger();
    const auto rename = rig.presenter.alertsShown().back();
    ASSERT_EQ(rename.textFields.size(), 1u) << c.title;
    EXPECT_EQ(rename.textFields[0].initialValue, c.suggestion) << c.title;
    EXPECT_EQ(rig.profile->inkComponents[0]->name, "Gray_Curve_1") << c.title;
  }
}

TEST(ComponentCurveEditorWindow, BoostRenameAndSaveInEveryMode) {
  Rig rig({component("Warm")});
  Window& w = *rig.window;
  ASSERT_EQ(w.quadGraph()->series().size(), 8u);
  EXPECT_EQ(w.saveAsPopup()->currentIndex(), 2);
  EXPECT_TRUE(w.stepSizeStackView()->isVisibleTo(&w));

  // Boost K alone, well away from the neutral 50.
  w.blackBoostSlider()->setValue(100);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return w.quadGraph()->series()[0].points.back().y() > 100; }));
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "component-editor"));

  TestHarness::rightClickAt(w.componentMenu(), QPoint(10, 10));
  ASSERT_TRUE(w.contextMenu());
  const auto actions = w.contextMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Rename\u2026");
  EXPECT_EQ(actions[1]->text(), "Reset");
  rig.presenter.answerAlert("Rename", false, {"  Warm Tone \n"});
  actions[0]->trigger();
  const auto rename = rig.presenter.alertsShown().back();
  EXPECT_EQ(rename.messageText, "Rename Component");
  EXPECT_EQ(rename.informativeText, "This name is written into the VLN file.");
  ASSERT_EQ(rename.textFields.size(), 1u);
  EXPECT_EQ(rename.textFields[0].initialValue, "Black");
  EXPECT_EQ(rig.profile->inkComponents[0]->name, "Warm Tone");
  EXPECT_EQ(w.componentMenu()->itemText(0), "Warm Tone");

  const fs::path folder = testsupport::temporaryHome() / "saved";
  fs::create_directories(folder);
  w.saveAsPopup()->setCurrentIndex(0);
  EXPECT_FALSE(w.stepSizeStackView()->isVisibleTo(&w));
  rig.presenter.answerPanel({folder});
  TestHarness::clickAt(&w, w.findChild<QWidget*>("saveButton")->geometry().center());
  const auto report = rig.presenter.alertsShown().back();
  EXPECT_EQ(report.messageText, "Some Steps Were Saved at 100%");
  EXPECT_TRUE(report.informativeText.starts_with(
      "Black Boost pushed K past 100% in the last 12 steps; saved at 100%.\n\nFor more headroom"))
      << report.informativeText;
  const auto quad = app::QuadDataFile::read(folder / "Warm Tone.quad");
  ASSERT_TRUE(quad && quad->inputQuadCurveArray);
  EXPECT_EQ((*quad->inputQuadCurveArray)[0][255], 65535);
  EXPECT_GT((*quad->inputQuadCurveArray)[0][200], (*rig.profile->inkComponents[0]->curveArray)[0][0]);

  w.saveAsPopup()->setCurrentIndex(1);
  rig.presenter.answerPanel({folder});
  w.didPressSave();
  EXPECT_EQ(jq(folder / "Warm Tone.vlnc", "[has(\"ink\"), has(\"notes\"), (.quad | length)]"), "[false,false,8]\n");

  w.saveAsPopup()->setCurrentIndex(2);
  rig.presenter.answerPanel({folder / "Tone.vln"});
  w.didPressSave();
  EXPECT_EQ(jq(folder / "Tone.vln", ".VLNInkComponents | keys"), "[\"Warm Tone\"]\n");
  EXPECT_TRUE(fs::exists(folder / "Tone.quad"));
  EXPECT_EQ(rig.desktop.revealed, std::vector<fs::path>{folder / "Tone.vln"});
  for (const auto& note : rig.presenter.unexpected()) EXPECT_NE(note.find("Some Steps Were Saved"), std::string::npos) << note;
}

TEST(ComponentCurveEditorWindow, OnlyChangedComponentsAreWrittenBack) {
  Rig rig({component("Warm"), component("Cool", 0.5)});
  Window& w = *rig.window;
  const Curves warm = *rig.profile->inkComponents[0]->curveArray;
  w.componentMenu()->setCurrentIndex(1);
  emit w.componentMenu()->activated(1);
  EXPECT_EQ(w.componentIndex, 1);
  EXPECT_EQ(*rig.profile->inkComponents[0]->curveArray, warm);  // shown, not changed

  // Summing: both components channel by channel.
  w.findChild<QCheckBox*>("graphAllCheckbox")->setChecked(true);
  EXPECT_DOUBLE_EQ(w.quadGraph()->quadCurve[1][255], 27000 * 1.5);
  w.findChild<QCheckBox*>("graphAllCheckbox")->setChecked(false);

  // A channel accepted from the hand editor is rounded and shown at once.
  w.channelMenu()->setCurrentIndex(2);
  emit w.channelMenu()->activated(2);
  EXPECT_TRUE(w.curveEditor()->isVisibleTo(&w));
  EXPECT_EQ(w.curveEditor()->inputCurveValues.size(), 23u);
  w.curveEditor()->zeroControlPoints();
  w.findChild<QPushButton*>("acceptButton")->click();
  EXPECT_EQ(w.channelMenu()->currentIndex(), 0);
  EXPECT_FALSE(w.curveEditor()->isVisibleTo(&w));
  EXPECT_EQ(w.quadGraph()->quadCurve[1], std::vector<double>(256, 0));

  // Selecting the other component writes the edited one back.
  w.componentMenu()->setCurrentIndex(0);
  emit w.componentMenu()->activated(0);
  EXPECT_EQ((*rig.profile->inkComponents[1]->curveArray)[1], std::vector<double>(256, 0));

  // Reset from the context menu restores the component on show.
  w.blackBoostSlider()->setValue(90);
  TestHarness::rightClickAt(w.componentMenu(), QPoint(10, 10));
  w.contextMenu()->actions()[1]->trigger();
  EXPECT_EQ(*rig.profile->inkComponents[0]->curveArray, warm);
  EXPECT_EQ(w.blackBoostSlider()->value(), 50);
  EXPECT_TRUE(w.cappedChannels.empty());
}

// K accepted from the hand editor under a black boost: the next boost
// change applies the new boost to the drawing once, not on top of the old.
TEST(ComponentCurveEditorWindow, AcceptedChannelTakesTheBoostOnce) {
  Rig rig({component("Warm")});
  Window& w = *rig.window;
  const Curves original = *rig.profile->inkComponents[0]->curveArray;
  // The boost per step, as a model of the untouched component gives it.
  const auto boosted = [&](int slider) {
    auto data = std::make_shared<app::QuadDataFile>();
    data->inputQuadCurveArray = original;
    data->inkList = *rig.profile->inkComponents[0]->inkList;
    app::QuadEditorModel model(data, {});
    model.mainBoost = slider - 50;
    model.boostAll = w.findChild<QCheckBox*>("boostAllInksCheckbox")->isChecked();
    model.recompute();
    return *model.outputQuadCurve;
  };
  w.blackBoostSlider()->setValue(100);
  w.channelMenu()->setCurrentIndex(1);
  emit w.channelMenu()->activated(1);
  w.findChild<QPushButton*>("acceptButton")->click();
  const std::vector<double> drawn = (*w.model()->outputQuadCurve)[0];
  w.blackBoostSlider()->setValue(90);
  const std::vector<double> after = (*w.model()->outputQuadCurve)[0];
  const Curves at100 = boosted(100), at90 = boosted(90);
  for (std::size_t s = 1; s < 256; ++s)
    if (at100[0][s] > 0) {
      EXPECT_NEAR(after[s], drawn[s] * at90[0][s] / at100[0][s], 2) << s;
    }
  EXPECT_GT(at100[0][128], original[0][128] + 500);  // the boost is there to see
}

}  // namespace

TEST(ComponentCurveEditorWindow, TooManySamplesForAQuadSayWhatFits) {
  std::vector<std::shared_ptr<app::VLN_InkComponent>> six;
  for (int i = 1; i <= 6; ++i) six.push_back(component("Tone " + std::to_string(i)));
  Rig rig(six);
  Window& w = *rig.window;
  const fs::path folder = testsupport::temporaryHome() / "six";
  fs::create_directories(folder);
  w.saveAsPopup()->setCurrentIndex(2);
  w.stepControl()->setCurrentIndex(1);  // 51 steps: 6 × 51 = 306 values a channel
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "component-editor-six-components"));
  rig.presenter.answerPanel({folder / "Six.vln"});
  TestHarness::clickAt(&w, w.findChild<QWidget*>("saveButton")->geometry().center());
  const auto refused = rig.presenter.alertsShown().back();
  EXPECT_EQ(refused.messageText, "Save Failed");
  EXPECT_EQ(refused.informativeText,
            "This profile has 6 components; at 51 steps each they need 306 values a channel, but a .quad channel "
            "holds 256. Choose 21 steps (up to 12 components fit), or keep at most 5 components for 51 steps. "
            "Nothing was saved.");
  EXPECT_FALSE(fs::exists(folder / "Six.vln"));
  EXPECT_FALSE(fs::exists(folder / "Six.quad"));

  // At 21 steps the six fit: every component's K samples follow each other.
  w.stepControl()->setCurrentIndex(0);
  rig.presenter.answerPanel({folder / "Six.vln"});
  TestHarness::clickAt(&w, w.findChild<QWidget*>("saveButton")->geometry().center());
  const auto quad = app::QuadDataFile::read(folder / "Six.quad");
  ASSERT_TRUE(quad && quad->inputQuadCurveArray);
  const auto& k = (*quad->inputQuadCurveArray)[0];
  for (int c = 0; c < 6; ++c) EXPECT_EQ(k[std::size_t(c * 21 + 20)], 65535) << c;  // each one's step 255
  EXPECT_EQ(k[126], 0);

  EXPECT_EQ(app::VLNtoQuadEncoder::tooManySamples(12, app::nSteps::n21), std::nullopt);
  EXPECT_EQ(*app::VLNtoQuadEncoder::tooManySamples(13, app::nSteps::n21),
            "This profile has 13 components; at 21 steps each they need 273 values a channel, but a .quad channel "
            "holds 256. Keep at most 12 components for 21 steps.");
  EXPECT_EQ(*app::VLNtoQuadEncoder::tooManySamples(13, app::nSteps::n51),
            "This profile has 13 components; at 51 steps each they need 663 values a channel, but a .quad channel "
            "holds 256. Keep at most 12 components for 21 steps, or 5 for 51 steps.");
}
