#include "LinearizationTestSupport.hpp"
#include "VelinorApp/Linearization/InkStripSeparation.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace app;
using namespace linearization_test;

namespace {

class Window : public CustomCurveCreationDelegate {
 public:
  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<std::vector<double>> lastCurves;
  Classification lastClassification;
  std::size_t lastFromRow = 0;
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::function<bool()> onManagerQueue = [] { return true; };
  std::atomic<bool> offQueue{false};

  void enter(const std::string& call) {
    const int now = ++inside;
    int seen = mostInside.load();
    while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
    }
    if (!onManagerQueue()) offQueue = true;
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  void leave() { --inside; }
  void showQuadCurves(const std::vector<std::vector<double>>& curves) override {
    enter("showQuadCurves");
    {
      std::lock_guard<std::mutex> lock(mutex);
      lastCurves = curves;
    }
    leave();
  }
  void showInkChannels(const Channels&) override { enter("showInkChannels"), leave(); }
  void refreshInkRows(const Channels&, std::size_t fromRow) override {
    enter("refreshInkRows");
    lastFromRow = fromRow;
    leave();
  }
  void applyClassifiedRows(const Classification& rows, std::size_t fromRow) override {
    enter("applyClassifiedRows");
    lastClassification = rows;
    lastFromRow = fromRow;
    leave();
  }
  void selectInkTypes(const Classification& rows, InksetType) override {
    enter("selectInkTypes");
    lastClassification = rows;
    leave();
  }
  void showLabGroups(const std::vector<Channels>&) override { enter("showLabGroups"), leave(); }
  std::vector<std::string> takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }
};

struct Target {
  std::vector<shared::CIELab> lab;
  std::vector<std::string> locations;
};

Target readTarget(const std::string& name) {
  shared::ArgyllCIELab reader(measurementFile(name).measurementData, shared::MeasurementDataUsage::Partitioning);
  reader.processMeasurements();
  Target target{reader.measuredLab, {}};
  for (const auto& sample : reader.allLocatedSamples) target.locations.push_back(sample.sampleName);
  return target;
}

struct Loaded {
  std::shared_ptr<Window> window = std::make_shared<Window>();
  v2CustomCurveCreationManager manager;

  explicit Loaded(const std::string& fixtureName = "kcmy-strips-strided.ti3") {
    manager.delegate = window;
    window->onManagerQueue = [this] { return manager.isOnManagerQueue(); };
    const auto target = readTarget(fixtureName);
    manager.withManager([&](auto& m) {
      m.loadedMeasurementFileName = fixtureName;
      m.separationLayoutHint = parseSampleLocations(target.locations, target.lab.size() / 21);
    });
    manager.separateInks(target.lab);
    manager.makeInkChannels(manager.withManager([](auto& m) { return m.separatedMeasurements; }));
  }
  v2CustomCurveCreationManager::Channel channel(std::size_t i) {
    return manager.withManager([&](auto& m) { return m.originalInkChannels[i]; });
  }
};

std::vector<double> linearRampOf256() {
  std::vector<double> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(100.0 * i);
  return ramp;
}

std::vector<std::string> inkNames(const v2CustomCurveCreationManager::Channels& channels) {
  std::vector<std::string> names;
  for (const auto& c : channels) names.push_back(c->inkName.value_or("(none)"));
  return names;
}

}  // namespace

TEST(CustomCurveCreation, KCMYTargetGivesFourNamedChannelsAndAFinalCurve) {
  for (const std::string fixtureName : {"kcmy-strips-strided.ti3", "kcmy-strips-rowmajor.ti3"}) {
    Loaded loaded(fixtureName);
    loaded.manager.withManager([](auto& m) {
      EXPECT_EQ(m.separatedMeasurements.size(), 4u);
      EXPECT_EQ(m.separatedMeasurements[0].size(), 101u);
      EXPECT_EQ(inkNames(m.originalInkChannels), (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"}));
      for (const auto& c : m.originalInkChannels) {
        EXPECT_EQ(c->limit, 100);
        EXPECT_EQ(c->startingOverlap, 0);
        EXPECT_GT(c->densityRange, 5);
      }
      EXPECT_EQ(inkNames(m.grayCurve1InkChannelSettings), std::vector<std::string>{"Black"});
      EXPECT_EQ(inkNames(m.tonerCurve1InkChannelSettings), std::vector<std::string>{"Cyan"});
      EXPECT_EQ(inkNames(m.tonerCurve2InkChannelSettings), std::vector<std::string>{"Magenta"});
      EXPECT_EQ(inkNames(m.tonerCurve3InkChannelSettings), std::vector<std::string>{"Yellow"});
      ASSERT_TRUE(m.finalOutputQuad);
      EXPECT_EQ(m.finalOutputQuad->size(), m.inkList.inkListfor8Ink.size());  // the P800's channels
      for (const auto& curve : *m.finalOutputQuad) EXPECT_EQ(curve.size(), 256u);
    });
    const auto calls = loaded.window->takeCalls();
    EXPECT_EQ(calls, (std::vector<std::string>{"showInkChannels", "selectInkTypes", "showQuadCurves", "showLabGroups"}));
    EXPECT_FALSE(loaded.window->offQueue);
    const auto profile = loaded.manager.makeInkProfile();
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->inkComponents.size(), 4u);
    EXPECT_EQ(profile->inkComponents[0]->name, "Gray_Curve_1");
    EXPECT_EQ(profile->inkComponents[3]->name, "Toner_Curve_3");
    EXPECT_EQ(profile->inkComponents[0]->labArray->size(), 21u);
    EXPECT_EQ(profile->profileName, "CustomCurve");
    EXPECT_EQ(profile->componentCount, 4);
  }
}

TEST(CustomCurveCreation, RoleEdits) {
  Loaded loaded;
  auto& manager = loaded.manager;
  const auto cyan = loaded.channel(1);
  manager.assignCurveType(CurveType::TonerCurve2, cyan);
  manager.withManager([](auto& m) {
    EXPECT_TRUE(m.tonerCurve1InkChannelSettings.empty());
    EXPECT_EQ(inkNames(m.tonerCurve2InkChannelSettings), (std::vector<std::string>{"Magenta", "Cyan"}));
  });

  const auto black = loaded.channel(0);
  manager.assignCurveType(CurveType::SharedGrayInk, black);
  manager.setInkLimit(60, "Black", CurveType::SharedGrayInk);
  manager.withManager([&](auto& m) {
    EXPECT_EQ(m.grayCurve1InkChannelSettings.back(), black);
    EXPECT_EQ(m.grayCurve2InkChannelSettings.back(), black);
    EXPECT_EQ(black->limit, 60);
  });

  // Limits stay within 0 ... 100: 150 % would scale the .quad past 65535.
  manager.setInkLimit(150, "Black", CurveType::GrayCurve1);
  EXPECT_EQ(black->limit, 100);
  EXPECT_EQ(black->limitedMeasurements->limit, 100);
  const double range = black->densityRange;
  manager.setInkLimit(-5, "Black", CurveType::GrayCurve2);
  EXPECT_TRUE(black->limitedMeasurements->outputLimitedLabL.empty());
  EXPECT_EQ(black->densityRange, range);
  manager.setOverlaps(20, 40, "Magenta", CurveType::TonerCurve2);
  EXPECT_EQ(loaded.channel(2)->startingOverlap, 15);
  EXPECT_EQ(loaded.channel(2)->endingOverlap, 30);
  EXPECT_EQ(manager.inkLimit("Black", CurveType::NotUsed), std::nullopt);
  EXPECT_EQ(manager.inkLimit("Black", CurveType::SharedGrayInk), 0);
  EXPECT_EQ(manager.indexOfChannel("Nobody", CurveType::GrayCurve1), std::nullopt);

  loaded.window->takeCalls();
  manager.setInkLimit(50, "Nobody", CurveType::GrayCurve1);
  manager.setOverlaps(1, 1, "Cyan", CurveType::NotUsed);
  EXPECT_TRUE(loaded.window->takeCalls().empty());

  manager.assignCurveType(CurveType::NotUsed, black);
  manager.withManager([](auto& m) {
    EXPECT_TRUE(m.grayCurve1InkChannelSettings.empty());
    EXPECT_TRUE(m.grayCurve2InkChannelSettings.empty());
  });
  EXPECT_EQ(loaded.window->takeCalls().back(), "showLabGroups");

  // Two channels named "Black": a role for one removes both first.
  manager.withManager([](auto& m) {
    m.originalInkChannels[3]->inkName = "Black";
    m.addChannel(m.originalInkChannels[0], CurveType::GrayCurve1);
    m.addChannel(m.originalInkChannels[3], CurveType::GrayCurve1);
  });
  manager.assignCurveType(CurveType::GrayCurve2, loaded.channel(3));
  manager.withManager([&](auto& m) {
    EXPECT_TRUE(m.grayCurve1InkChannelSettings.empty());
    EXPECT_TRUE(m.tonerCurve3InkChannelSettings.empty());
    ASSERT_EQ(m.grayCurve2InkChannelSettings.size(), 1u);
    EXPECT_EQ(m.grayCurve2InkChannelSettings[0], m.originalInkChannels[3]);
  });
}

TEST(CustomCurveCreation, IndexFormsActOnTheirOwnChannel) {
  Loaded loaded;
  auto& manager = loaded.manager;
  // Two channels named "Black", both on the first gray curve.
  manager.withManager([](auto& m) {
    m.originalInkChannels[3]->inkName = "Black";
    m.addChannel(m.originalInkChannels[3], CurveType::GrayCurve1);
  });
  manager.assignCurveType(CurveType::GrayCurve2, 3);
  manager.withManager([](auto& m) {
    EXPECT_EQ(m.grayCurve1InkChannelSettings, v2CustomCurveCreationManager::Channels{m.originalInkChannels[0]});
    EXPECT_EQ(m.grayCurve2InkChannelSettings, v2CustomCurveCreationManager::Channels{m.originalInkChannels[3]});
    EXPECT_TRUE(m.tonerCurve3InkChannelSettings.empty());
  });
  manager.removeChannelFromCurves(3);
  manager.renameChannel(1, "Light Cyan");
  manager.renameChannel(9, "Nobody");
  manager.assignCurveType(CurveType::TonerCurve1, 9);
  manager.removeChannelFromCurves(9);
  manager.withManager([](auto& m) {
    EXPECT_TRUE(m.grayCurve2InkChannelSettings.empty());
    EXPECT_EQ(m.grayCurve1InkChannelSettings.size(), 1u);
    EXPECT_EQ(m.originalInkChannels[1]->inkName, "Light Cyan");
    EXPECT_EQ(m.tonerCurve1InkChannelSettings, v2CustomCurveCreationManager::Channels{m.originalInkChannels[1]});
  });
}

TEST(CustomCurveCreation, AutomaticLimitsAndPrinterLists) {
  v2CustomCurveCreationManager empty;
  empty.applyAutomaticInkLimits();  // no role lists: nothing to do
  Loaded loaded;
  loaded.manager.applyAutomaticInkLimits();
  for (std::size_t i = 0; i < 4; ++i) {
    const double limit = loaded.channel(i)->limit;
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, 100);
  }
  struct Case {
    PrinterModelType model;
    std::vector<std::string> InkList::*list;
  };
  for (const Case& c : {Case{PrinterModelType::x600, &InkList::inkListfor7Ink},
                        Case{PrinterModelType::R1900, &InkList::inkListforR1800},
                        Case{PrinterModelType::P900, &InkList::inkListforPro10Ink},
                        Case{PrinterModelType::P400, &InkList::inkListfor6Ink},
                        Case{PrinterModelType::x900, &InkList::inkListfor10Ink},
                        Case{PrinterModelType::R3000, &InkList::inkListfor8Ink}}) {
    empty.withManager([&](auto& m) { return m.printerModel = c.model, 0; });
    empty.updateInkListForPrinterModel();
    empty.withManager([&](auto& m) {
      EXPECT_EQ(m.inkList.currentInkNameList, m.inkList.*c.list);
    });
  }
}

TEST(CustomCurveCreation, AddToExistingNamesNewChannelsFromZero) {
  Loaded loaded;
  const auto target = readTarget("kcmy-strips-strided.ti3");
  loaded.window->takeCalls();
  // Three new strips (the target's first three inks, step after step),
  // positive work: no roles, no redraw.
  std::vector<shared::CIELab> three;
  for (std::size_t step = 0; step < 21; ++step)
    for (std::size_t ink = 0; ink < 3; ++ink) three.push_back(target.lab.at(4 * step + ink));
  loaded.manager.withManager([](auto& m) { return m.separationLayoutHint = InkSeparationLayout::strided, 0; });
  loaded.manager.addMeasurements(three);
  EXPECT_EQ(loaded.window->takeCalls(), std::vector<std::string>{"refreshInkRows"});
  EXPECT_EQ(loaded.window->lastFromRow, 4u);
  loaded.manager.withManager([&](auto& m) {
    EXPECT_EQ(m.originalInkChannels.size(), 7u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(m.originalInkChannels[4 + i]->inkName,
                m.originalInkChannels[4 + i]->suggestedInkName(m.inkset, m.inkList, static_cast<long>(i)));
      EXPECT_EQ(m.indexOfChannel("Black", CurveType::GrayCurve1), 0u);
    }
    EXPECT_EQ(m.grayCurve1InkChannelSettings.size(), 1u);
  });
}

TEST(CustomCurveCreation, PipelineWeightsSlotsAndYellowRamps) {
  Loaded loaded;
  auto& manager = loaded.manager;
  // Gray 1 alone: the final curve is its role curves times the weight.
  manager.withManager([](auto& m) {
    m.tonerCurve1InkChannelSettings.clear();
    m.tonerCurve2InkChannelSettings.clear();
    m.tonerCurve3InkChannelSettings.clear();
    m.curve1Percent = 0.5;
  });
  manager.makeInitialPartitions();
  manager.withManager([](auto& m) {
    ASSERT_TRUE(m.finalOutputQuad && m.grayCurve1Partition);
    const auto& role = *m.grayCurve1Partition->positionedQuadArray;
    for (std::size_t c = 0; c < role.size(); ++c)
      for (std::size_t j = 0; j < 256; ++j) EXPECT_DOUBLE_EQ((*m.finalOutputQuad)[c][j], role[c][j] * 0.5);
  });
  // Every channel of the role at limit 0: no curves at all.
  manager.setInkLimit(0, "Black", CurveType::GrayCurve1);
  manager.withManager([](auto& m) {
    EXPECT_FALSE(m.finalOutputQuad);
    EXPECT_FALSE(m.grayCurve1Partition);
    EXPECT_FALSE(m.makeInkProfile());
  });
  EXPECT_TRUE(loaded.window->lastCurves.empty());

  EXPECT_EQ(straightRamps({std::vector<double>(256, 1.0), std::vector<double>(256, 0.0)}, 80)[0].back(),
            0.8 * 65535);
  EXPECT_NEAR(straightRamps({std::vector<double>(256, 1.0)}, 80)[0].back(), 52428, 0.5);
  EXPECT_EQ(straightRamps({std::vector<double>(256, 0.0)}, 80)[0].back(), 0);

  // Yellow measured as yellow: straight ramps; named Yellow but neutral: not.
  const auto yellow = loaded.channel(3);
  std::vector<std::vector<double>> bump(3, std::vector<double>(256, 0.0));
  for (std::size_t j = 0; j < 256; ++j) bump[1][j] = 1000.0 * std::sin(3.14159 * static_cast<double>(j) / 255);
  yellow->limit = 80;
  const auto straight = finishTonerCurves(bump, {yellow}, 0.75, false);
  EXPECT_NEAR(straight[1].back(), 52428, 0.5);
  EXPECT_EQ(straight[0].back(), 0);
  yellow->inkName = "Light Yellow";
  EXPECT_NEAR(finishTonerCurves(bump, {yellow}, 0.75, false)[1].back(), 52428, 0.5);
  auto neutralYellow = std::make_shared<v2InkChannelSettings>(*loaded.channel(0));
  neutralYellow->inkName = "Yellow";
  EXPECT_LT(finishTonerCurves(bump, {neutralYellow}, 0.75, false)[1].back(), 1000);
}

TEST(CustomCurveCreation, SharedSlotsAreAveragedInDNWork) {
  // Two gray partitions that both use slot 0.
  auto partition = [](double value) {
    FinalPartition p({}, {}, std::nullopt, std::nullopt);
    p.positionedQuadArray = FinalPartition::Curves{std::vector<double>(256, value), std::vector<double>(256, 0.0)};
    return p;
  };
  v2CustomCurveCreationManager manager;
  manager.withManager([&](auto& m) {
    m.grayCurve1Partition = partition(100);
    m.grayCurve2Partition = partition(300);
    m.curve1Percent = 1;
    m.curve2Percent = 3;
    EXPECT_EQ((*m.makeFinalQuad())[0][10], 1 * 100 + 3 * 300);
    m.correctionCurveType = CorrectionCurveType::negative;
    EXPECT_EQ((*m.makeFinalQuad())[0][10], (1 * 100 + 3 * 300) / 4.0);
    EXPECT_EQ((*m.makeFinalQuad())[1][10], 0);
    m.curve1Percent = 0;
    m.curve2Percent = 0;
    EXPECT_EQ((*m.makeFinalQuad())[0][10], 0);
  });
  EXPECT_EQ(usedChannelSlots(partition(std::nan(""))), std::set<std::size_t>{0});
}

TEST(CustomCurveCreation, BackgroundRunsNeverOverlapMainThreadEdits) {
  Loaded loaded;
  auto& manager = loaded.manager;
  for (int round = 0; round < 40; ++round) {
    manager.withManager([&](auto& m) { return m.toner1Percent = 0.5 + 0.01 * round, 0; });
    manager.runPipelineAsync();
    manager.setInkLimit(60 + round, "Cyan", CurveType::TonerCurve1);
    manager.runPipelineAsync();
    manager.assignCurveType(round % 2 ? CurveType::TonerCurve2 : CurveType::TonerCurve1, loaded.channel(1));
    manager.withManager([](auto& m) { return m.originalInkChannels[2]->inkName = "Magenta", 0; });
  }
  manager.withManager([](auto&) { return 0; });  // after every queued run
  EXPECT_EQ(loaded.window->mostInside.load(), 1);
  EXPECT_FALSE(loaded.window->offQueue);
}

TEST(CustomCurveCreation, DNAddToExistingAppliesOnlyPiezoProLayouts) {
  const auto target = readTarget("kcmy-strips-strided.ti3");
  for (const std::string name : {"Study PZP warm.txt", "target.txt"}) {
    auto window = std::make_shared<Window>();
    v2CustomCurveCreationManager manager;
    manager.withManager([&](auto& m) {
      m.delegate = window;
      m.correctionCurveType = CorrectionCurveType::negative;
      m.loadedMeasurementFileName = name;
      m.separationLayoutHint = InkSeparationLayout::strided;
    });
    manager.addMeasurements(target.lab);
    const bool piezo = name == "Study PZP warm.txt";
    const auto calls = window->takeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "applyClassifiedRows"), piezo ? 1 : 0) << name;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "showLabGroups"), piezo ? 1 : 0) << name;
    manager.withManager([&](auto& m) {
      EXPECT_EQ(m.grayCurve1InkChannelSettings.size(), piezo ? 4u : 0u);
      if (piezo) {
        EXPECT_EQ(*m.originalInkChannels[1]->inkName, "Magenta");
      }
      EXPECT_EQ(m.inkset, InksetType::KCMY);  // never stored on Add To Existing
    });
  }
}

TEST(CustomCurveCreation, ReplaceStoresTheDetectedInkset) {
  // Four neutral strips, two cool and two warm: a dual gray inkset.
  std::vector<std::vector<shared::CIELab>> ramps;
  for (double b : {-3.0, -2.8, 2.0, 2.5}) {
    std::vector<shared::CIELab> ramp;
    for (int i = 0; i < 101; ++i) ramp.emplace_back(95 - 0.6 * i, 0, b);
    ramps.push_back(ramp);
  }
  v2CustomCurveCreationManager manager;
  manager.makeInkChannels(ramps);
  manager.withManager([](auto& m) {
    EXPECT_EQ(m.inkset, InksetType::Dual);
    EXPECT_EQ(m.grayCurve1InkChannelSettings.size(), 2u);
    EXPECT_EQ(m.grayCurve2InkChannelSettings.size(), 2u);
    EXPECT_TRUE(m.finalOutputQuad.has_value());
  });
}

TEST(CustomCurveCreation, LinearizeKeepsCurvesWithoutAUsableReference) {
  // A channel limited to one point has no limited L* to linearize against.
  auto channel = std::make_shared<v2InkChannelSettings>();
  for (int i = 0; i < 101; ++i) channel->measurements.emplace_back(95 - 0.8 * i, 0, 0);
  channel->limitedMeasurements = std::make_shared<ColorInkLimiter>(channel->measurements, 1.5);
  channel->limit = 1.5;
  const std::vector<std::vector<double>> curves{linearRampOf256()};
  EXPECT_EQ(linearize(curves, {channel}), curves);
  EXPECT_EQ(linearize(curves, {}), curves);
}
