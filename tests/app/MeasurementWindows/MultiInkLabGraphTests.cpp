/*
 * Tests of the multi-ink curve window's parts: ink colours, the Lab line graph, the dot picture of
 * actual against predicted Lab values, and the menus. Plain functions are checked first on their
 * values; the widgets built on them are then checked through their series or rendered pixels.
 * Widgets take their data from public fields, so a test changes a field and then calls update or
 * grabs a new picture. The scene registry is shared by the process and is emptied again after use.
 */
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/MeasurementWindows/CustomCurveCreationMenus.hpp"
#include "VelinorApp/MeasurementWindows/CustomCurveCreationSession.hpp"
#include "VelinorApp/MeasurementWindows/InkColorForInkName.hpp"
#include "VelinorApp/MeasurementWindows/LabVisualizationPoints.hpp"
#include "VelinorApp/MeasurementWindows/MultiCIELabLines.hpp"
#include "VelinorApp/MeasurementWindows/ui/LabVisualizationView.hpp"
#include "VelinorApp/MeasurementWindows/ui/MultiCIELabGraph.hpp"
#include "VelinorApp/MeasurementWindows/ui/TestLabVisViewController.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <QImage>

using namespace app;
using shared::CIELab;

namespace {

// Builds a channel holding both the measured ramp and a limiter made from that ramp, because the
// graph draws the limiter's output. The ramp is used twice and so is copied, while the name can be
// moved.
std::shared_ptr<v2InkChannelSettings> channel(std::optional<std::string> name, std::vector<CIELab> ramp) {
  auto c = std::make_shared<v2InkChannelSettings>();
  c->inkName = std::move(name);
  c->measurements = ramp;
  c->limitedMeasurements = std::make_shared<ColorInkLimiter>(ramp, 100);
  return c;
}

// Spreads n lightness values evenly, both ends included: ramp(95, 40, 101) steps by -0.55 from 95
// down to 40. Needs n of at least 2, since the step divides by n - 1. The product is formed in
// double first, so no integer division takes place.
std::vector<CIELab> ramp(double from, double to, int n) {
  std::vector<CIELab> lab;
  for (int i = 0; i < n; ++i) lab.push_back(CIELab::fromL(from + (to - from) * i / (n - 1)));
  return lab;
}

}  // namespace

TEST(InkNameFunctions, PaletteEntryByDisplayName) {
  // Names match regardless of case and of repeated spaces, but an underscore does not count as a
  // space. An unknown or empty name gets entry 0, the same as the blacks.
  const std::pair<const char*, std::size_t> cases[] = {
      {"Photo Black", 0}, {"Matte Black", 0},    {"Black", 0},       {"Cyan", 1},          {"Magenta", 2},
      {"Yellow", 3},      {"Light Cyan", 4},     {"Light  Cyan", 4}, {"LIGHT CYAN", 4},    {"Light Magenta", 5},
      {"Light Black", 6}, {"Light Light Black", 7}, {"Orange", 8},   {"Green", 9},         {"Violet", 10},
      {"Red", 11},        {"Blue", 12},          {"Gloss", 13},      {"Pink", 0},          {"", 0},
      {"Light_Cyan", 0},
  };
  for (const auto& [name, entry] : cases) {
    EXPECT_EQ(inkPaletteIndexForInkName(name), entry) << name;
    EXPECT_EQ(inkColorForInkName(name), inkCurveColors()[entry]) << name;
  }
  // The channel position reads names exactly.
  EXPECT_EQ(inkChannelIndex("Light  Cyan", CurveType::GrayCurve1), -1);
  EXPECT_EQ(inkChannelIndex("LIGHT CYAN", CurveType::GrayCurve1), -1);
  EXPECT_EQ(inkChannelIndex("Light Cyan", CurveType::GrayCurve1), 4);
}

TEST(MultiCIELabGraph, OneLinePerChannelInGroupOrder) {
  // Three lines are expected from four slots. The null channel is skipped, and the channel without
  // a name is drawn as Black.
  const InkChannelGroups groups{{channel("Cyan", ramp(95, 40, 101)), channel(std::nullopt, ramp(95, 5, 101))},
                                {channel("Light Cyan", ramp(95, 60, 101)), nullptr}};
  const auto lines = multiCIELabLines(groups);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].label, "Cyan");
  EXPECT_EQ(lines[0].color, inkCurveColors()[1]);
  EXPECT_EQ(lines[1].label, "Black");
  EXPECT_EQ(lines[1].color, inkCurveColors()[0]);
  EXPECT_EQ(lines[2].color, inkCurveColors()[4]);
  EXPECT_EQ(lines[0].lineWidth, 2);
  // The points must come from the limited values, not the raw measurements. Their x is the index
  // in that list, so the last point sits at size - 1.
  const auto& limited = groups[0][0]->limitedMeasurements->ouputLimitedCIELab;
  ASSERT_EQ(lines[0].points.size(), limited.size());
  ASSERT_FALSE(limited.empty());
  EXPECT_EQ(lines[0].points.back(), std::pair(double(limited.size() - 1), limited.back().L));
  EXPECT_TRUE(multiCIELabLines({}).empty());

  MultiCIELabGraph graph;
  graph.inkChannelSettings = groups;
  graph.update();
  ASSERT_EQ(graph.series().size(), 3u);
  EXPECT_EQ(graph.series()[1].label, "Black");
  EXPECT_FALSE(graph.legendEnabled());
  EXPECT_TRUE(graph.descriptionText().isEmpty());
  // The axes are fixed instead of fitted to the data: 11 forced labels over 0 to 100 put one at
  // every 10.
  for (const platform::ChartAxis* axis : {&graph.xAxis(), &graph.leftAxis(), &graph.rightAxis()}) {
    EXPECT_EQ(axis->minimum, 0.0);
    EXPECT_EQ(axis->maximum, 100.0);
    EXPECT_EQ(axis->labelCount, 11);
    EXPECT_TRUE(axis->forceLabelCount);
  }
  // Updating with no channels must remove the old series and still leave the axis range alone.
  graph.inkChannelSettings.clear();
  graph.update();
  EXPECT_TRUE(graph.series().empty());
  EXPECT_EQ(graph.xAxis().maximum, 100.0);
}

TEST(LabVisualization, PairsArePlacedAroundTheCentre) {
  // The Lab value 50, 10, 5 is the origin and lands exactly on the given centre. The next value
  // differs by 10, 1 and -1, which moves the point 10 to the right and 15 down in y.
  EXPECT_EQ(labVisualizationPoint({50, 10, 5}, 100, 80), std::pair(100.0, 80.0));
  EXPECT_EQ(labVisualizationPoint({60, 11, 4}, 100, 80), std::pair(110.0, 65.0));
  // Lists of different length cannot be paired, so the result is empty instead of a shortened
  // list.
  EXPECT_FALSE(labVisualizationPairs({{50, 10, 5}}, {}, 0, 0));
  const auto pairs = labVisualizationPairs({{51, 11, 5.5}}, {{51, 11, 5.5}}, 0, 0);
  ASSERT_TRUE(pairs && pairs->size() == 1);
  EXPECT_EQ((*pairs)[0].actual, (*pairs)[0].predicted);
}

TEST(LabVisualization, TestSceneDrawsItsFourPairs) {
  TestLabVisViewController::registerScene();
  auto widget = platform::SceneRegistry::shared().instantiateAs<TestLabVisViewController>(
      TestLabVisViewController::sceneName, TestLabVisViewController::identifier);
  ASSERT_TRUE(widget);
  // The widget already exists and does not need the registry any more. Emptying it now keeps this
  // scene from reaching other tests, even if a later ASSERT returns early.
  platform::SceneRegistry::shared().removeAll();
  // The size fixes the centre at (160, 120), on which the pixel positions below depend. They also
  // assume one image pixel per widget pixel.
  widget->resize(320, 240);
  LabVisualizationView* view = widget->labView();
  ASSERT_EQ(view->actualLabPoints.size(), 4u);
  EXPECT_EQ(view->predictedLabPoints[1], CIELab(51.8, 11.7, 5.9));
  const QImage picture = widget->grab().toImage();
  // Pair 4 sits at (170, 120 + 5) in widget pixels; its green dot covers the red one.
  const QColor four = picture.pixelColor(170, 240 - 125);
  EXPECT_GT(four.green(), 200);
  EXPECT_LT(four.red(), 60);
  // Pair 1's actual value is the centre, drawn red under a green dot 2 px away.
  const QColor one = picture.pixelColor(160, 120 - 1);
  // The two dots nearly coincide here, so the sum accepts red, green or a blend at their edge, but
  // not a dark background.
  EXPECT_GT(one.red() + one.green(), 200);
  EXPECT_TRUE(curveeditors_test::screenshot(widget.get(), "lab-visualization"));

  // Four actual values against three predicted ones no longer pair up, so nothing is drawn. The
  // spot where pair 4 was now matches an empty corner.
  view->predictedLabPoints.pop_back();
  const QImage background = view->grab().toImage();
  EXPECT_EQ(background.pixelColor(170, 115), background.pixelColor(5, 5));
}

TEST(CustomCurveCreationMenus, TitlesAndItems) {
  // Titles are matched exactly. The lowercase p600/p800 is therefore not P600/P800 and ends at
  // x800, the same fallback as for an empty title.
  const std::pair<const char*, PrinterModelType> models[] = {
      {"1400/1430", PrinterModelType::SP1400}, {"P400", PrinterModelType::P400},
      {"P700/P900", PrinterModelType::P700},   {"P600/P800", PrinterModelType::P800},
      {"x800-x890", PrinterModelType::x880},   {"P4000/P6000/P8000", PrinterModelType::P8000},
      {"P5000/P7000/P9000", PrinterModelType::P9000}, {"x900", PrinterModelType::x900},
      {"x600", PrinterModelType::x600},        {"R1800", PrinterModelType::R1800},
      {"p600/p800", PrinterModelType::x800},   {"", PrinterModelType::x800},
  };
  for (const auto& [title, model] : models) EXPECT_EQ(printerModelTypeForMenuTitle(title), model) << title;
  // Round trip: the title shown for a type must lead back to that type, or a menu choice would be
  // stored as something else.
  for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1, CurveType::TonerCurve2,
                         CurveType::TonerCurve3, CurveType::SharedGrayInk, CurveType::NotUsed})
    EXPECT_EQ(curveTypeForMenuTitle(displayName(type)), type);
  EXPECT_EQ(curveTypeForMenuTitle("gray curve 1"), CurveType::NotUsed);

  EXPECT_EQ(inkChannelMenuItems(PrinterModelType::P4000), InkList().inkNamesfor8Ink);
  EXPECT_EQ(inksetMenuItems(PrinterModelType::P4000), SupportedInksets().pSeries40008000);
  EXPECT_EQ(inkChannelMenuItems(PrinterModelType::x900), InkList().inkNamesfor10Ink);
  EXPECT_EQ(inksetMenuItems(PrinterModelType::R3000), SupportedInksets().standardK3Printers);
  EXPECT_EQ(inksetMenuItems(PrinterModelType::P400), std::vector<std::string>{"Custom"});

  // Some menus lack Shared Gray Ink, and selecting it there falls back to Gray Curve 1. Toner
  // Curve 3 is missing from this menu too, but its own title is still returned.
  const std::vector<std::string> withoutShared{"Gray Curve 1", "Gray Curve 2", "Not Used"};
  EXPECT_EQ(typeTitleToSelect(CurveType::SharedGrayInk, withoutShared), "Gray Curve 1");
  EXPECT_EQ(typeTitleToSelect(CurveType::SharedGrayInk, curveTypeMenuTitles()), "Shared Gray Ink");
  EXPECT_EQ(typeTitleToSelect(CurveType::TonerCurve3, withoutShared), "Toner Curve 3");

  EXPECT_EQ(dualInksetItem(SupportedInksets().standardK3Printers), 4u);  // PiezoProK4
  EXPECT_EQ(dualInksetItem(SupportedInksets().inksetNames), 2u);         // PSeriesPro10
  // The search ignores case and finds the word inside a longer name. The result is a position in
  // the given list, so it differs between lists.
  EXPECT_EQ(dualInksetItem({"UCK3", "MyDUAL"}), 1u);
  EXPECT_EQ(dualInksetItem({"UCK3", "pro"}), std::nullopt);

  // A row field always yields a number: unreadable text, nan and 1e400, which is beyond the range
  // of a double, become 0. Negative values pass unchanged, so limits must be applied elsewhere.
  const std::pair<const char*, double> numbers[] = {{"40", 40}, {" 62.5 ", 62.5}, {"", 0}, {"abc", 0},
                                                     {"nan", 0}, {"1e400", 0},    {"-3", -3}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(rowFieldNumber(text), value) << text;
}
