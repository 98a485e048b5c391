#include "VelinorApp/CurveEditors/DrawnChannel.hpp"
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Curves = app::QuadEditorModel::Curves;

// No ink up to step 84, then a rise to 46704.
std::vector<double> lateK() {
  std::vector<double> k(256, 0);
  for (int s = 85; s < 256; ++s) k[std::size_t(s)] = std::round(46704 * std::pow((s - 84) / 171.0, 1.25));
  return k;
}

// The hand editor's points of a channel: every 12th step and the last.
struct Points {
  std::vector<double> xs, ys;
};
Points pointsOf(const std::vector<double>& channel) {
  Points p;
  for (std::size_t s = 0; s < 256; s += 12) {
    p.xs.push_back(double(s));
    p.ys.push_back(channel[s]);
  }
  p.xs.push_back(255);
  p.ys.push_back(channel[255]);
  return p;
}

int falls(const std::vector<double>& channel) {
  int n = 0;
  for (std::size_t s = 1; s < channel.size(); ++s) n += channel[s] < channel[s - 1];
  return n;
}

TEST(DrawnChannel, PassesThroughThePointsWithoutOvershoot) {
  const std::vector<double> k = lateK();
  const Points loaded = pointsOf(k);
  const std::vector<double> drawn = app::drawnChannel(loaded.xs, loaded.ys);
  ASSERT_EQ(drawn.size(), 256u);
  for (std::size_t i = 0; i < loaded.xs.size(); ++i) EXPECT_EQ(drawn[std::size_t(loaded.xs[i])], loaded.ys[i]) << loaded.xs[i];
  EXPECT_EQ(drawn[255], 46704);
  // The run without ink stays without ink, and the rise never falls.
  for (std::size_t s = 0; s <= 84; ++s) EXPECT_EQ(drawn[s], 0) << s;
  EXPECT_EQ(falls(drawn), 0);
  // Where the points climb it climbs at every step: no flat run is cut in.
  for (std::size_t s = 86; s < 256; ++s) EXPECT_GT(drawn[s], drawn[s - 1]) << s;
  // Between the points it keeps close to the channel they came from.
  for (std::size_t s = 0; s < 256; ++s) EXPECT_NEAR(drawn[s], k[s], 400) << s;

  // A steep rise that turns gentle keeps rising through the turn.
  Points knee;
  for (int k = 0; k <= 10; ++k) {
    knee.xs.push_back(12.0 * k);
    knee.ys.push_back(k == 0 ? 0 : 40000 + 2000.0 * k);
  }
  const std::vector<double> turned = app::drawnChannel(knee.xs, knee.ys);
  for (std::size_t s = 1; s <= 120; ++s) EXPECT_GT(turned[s], turned[s - 1]) << s;

  // A peak drawn with one point tops out at that point.
  Points peak = loaded;
  peak.ys[10] = 30000;
  const std::vector<double> bump = app::drawnChannel(peak.xs, peak.ys);
  EXPECT_EQ(*std::max_element(bump.begin(), bump.begin() + 180), 30000);
  EXPECT_EQ(bump[120], 30000);
  for (std::size_t s = 0; s <= 84; ++s) EXPECT_EQ(bump[s], 0) << s;
  for (std::size_t s = 121; s <= 132; ++s) EXPECT_LE(bump[s], bump[s - 1]) << s;
}

// With the channel the points came from, only the stretches next to a moved,
// added or removed point are drawn anew; the rest keeps its own values.
TEST(DrawnChannel, OnlyWhatWasDrawnChanges) {
  std::vector<double> k = lateK();
  for (std::size_t s = 0; s < 256; ++s) k[s] += 0.4 * double(s % 5);  // detail between the points
  const Points loadedPoints = pointsOf(k);
  const app::LoadedChannel loaded{k, loadedPoints.xs, loadedPoints.ys};

  struct Case {
    const char* name;
    std::function<void(Points&)> draw;
    int from, to;  // the steps drawn anew lie strictly between
  };
  const Case cases[] = {
      {"nothing", [](Points&) {}, 0, 0},
      {"the point at 120 raised", [](Points& p) { p.ys[10] += 3000; }, 108, 132},
      {"the point at 120 removed", [](Points& p) {
         p.xs.erase(p.xs.begin() + 10);
         p.ys.erase(p.ys.begin() + 10);
       }, 108, 132},
      {"a point added at 150", [](Points& p) {
         p.xs.push_back(150);
         p.ys.push_back(30000);
       }, 144, 156},
      {"the last point lowered", [](Points& p) { p.ys.back() -= 2000; }, 252, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points drawing = loadedPoints;
    c.draw(drawing);
    const std::vector<double> drawn = app::drawnChannel(drawing.xs, drawing.ys, &loaded);
    ASSERT_EQ(drawn.size(), 256u);
    int changed = 0;
    for (int s = 0; s < 256; ++s) {
      if (s > c.from && s < c.to)
        changed += drawn[std::size_t(s)] != std::round(k[std::size_t(s)]);
      else  // as loaded, fractions and all: the file stores them as before
        EXPECT_EQ(drawn[std::size_t(s)], k[std::size_t(s)]) << s;
    }
    if (c.to > c.from) {
      EXPECT_GT(changed, 0);
    }
  }
}

TEST(DrawnChannel, EdgeCasesOfThePointList) {
  struct Case {
    const char* name;
    std::vector<double> xs, ys;
    std::function<void(const std::vector<double>&)> check;
  };
  const Case cases[] = {
      {"no points", {}, {}, [](const std::vector<double>& c) { EXPECT_TRUE(c.empty()); }},
      {"one point holds its value", {100}, {5000.4},
       [](const std::vector<double>& c) { EXPECT_EQ(c, std::vector<double>(256, 5000)); }},
      {"two points: a straight line, held outside", {50, 150}, {1000, 11000},
       [](const std::vector<double>& c) {
         EXPECT_EQ(c[0], 1000);
         EXPECT_EQ(c[50], 1000);
         EXPECT_EQ(c[100], 6000);
         EXPECT_EQ(c[150], 11000);
         EXPECT_EQ(c[255], 11000);
       }},
      {"the zero button's flat line", {0, 255}, {0, 0},
       [](const std::vector<double>& c) { EXPECT_EQ(c, std::vector<double>(256, 0)); }},
      {"points past full ink and below zero are held inside", {0, 100, 200, 255}, {-3000, 20000, 80000, 70000},
       [](const std::vector<double>& c) {
         EXPECT_EQ(c[0], 0);
         EXPECT_EQ(c[200], 65535);
         EXPECT_EQ(*std::max_element(c.begin(), c.end()), 65535);
         EXPECT_EQ(*std::min_element(c.begin(), c.end()), 0);
       }},
      {"a point dragged past its neighbour is taken in x order", {0, 150, 100, 255}, {0, 30000, 20000, 40000},
       [](const std::vector<double>& c) {
         EXPECT_EQ(c[100], 20000);
         EXPECT_EQ(c[150], 30000);
         EXPECT_EQ(falls(c), 0);
       }},
      {"two points at one x: the first counts", {0, 128, 128, 255}, {0, 10000, 50000, 20000},
       [](const std::vector<double>& c) { EXPECT_EQ(c[128], 10000); }},
      {"points between steps", {0.4, 127.6, 254.6}, {0, 30000, 60000},
       [](const std::vector<double>& c) {
         EXPECT_EQ(c[0], 0);
         EXPECT_EQ(c[255], 60000);
         EXPECT_EQ(falls(c), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(app::drawnChannel(c.xs, c.ys));
  }
}

// An eight-channel document: K late, the others ramps.
std::shared_ptr<app::QuadDataFile> eightChannels() {
  auto doc = std::make_shared<app::QuadDataFile>();
  Curves curves{lateK()};
  for (int c = 1; c < 8; ++c) {
    std::vector<double> ramp(256);
    for (int s = 0; s < 256; ++s) ramp[std::size_t(s)] = (30000 - 3000.0 * c) * s / 255;
    curves.push_back(ramp);
  }
  doc->inputQuadCurveArray = curves;
  for (const char* ink : {"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}) doc->inkList.push_back(std::string("# ") + ink + " Curve");
  return doc;
}

// Accepting a drawing under any adjustment: K is the drawing, the others stay
// as shown, the adjustments are at rest with their effect kept, recomputing
// changes nothing, and a later boost acts on the accepted curve exactly as on
// a file that holds it.
TEST(QuadEditorModel, AcceptedDrawingFoldsTheAdjustmentsIn) {
  struct Case {
    const char* name;
    std::function<void(app::QuadEditorModel&)> adjust;
  };
  const Case cases[] = {
      {"none", [](app::QuadEditorModel&) {}},
      {"gamma 0.6", [](app::QuadEditorModel& m) { m.gamma = 0.6; }},
      {"gamma 0.6, boost -10", [](app::QuadEditorModel& m) {
         m.gamma = 0.6;
         m.mainBoost = -10;
       }},
      {"limits 0-128", [](app::QuadEditorModel& m) { m.highLimit = 128; }},
      {"limits 24-200", [](app::QuadEditorModel& m) {
         m.lowLimit = 24;
         m.highLimit = 200;
       }},
      {"smoothing 20", [](app::QuadEditorModel& m) { m.mainSmoothing = 20; }},
      {"scale 1.3, boost 10 on K and Y only", [](app::QuadEditorModel& m) {
         m.mainScale = 1.3;
         m.mainBoost = 10;
         m.boostAll = false;
         m.boostYellow = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::QuadEditorModel model(eightChannels(), {});
    c.adjust(model);
    model.recompute();
    const Curves shown = *model.outputQuadCurve;
    // The shown K's points from step 168 to 252 raised half-way to the next.
    Points points = pointsOf(shown[0]);
    for (std::size_t i = 14; i + 1 < points.ys.size(); ++i) points.ys[i] += (points.ys[i + 1] - points.ys[i]) / 2;
    const std::vector<double> drawn = app::drawnChannel(points.xs, points.ys);
    ASSERT_TRUE(model.acceptDrawnChannel(0, drawn));

    const Curves accepted = *model.outputQuadCurve;
    EXPECT_EQ(accepted[0], drawn);
    for (std::size_t ch = 1; ch < 8; ++ch) EXPECT_EQ(accepted[ch], shown[ch]) << ch;
    EXPECT_EQ(*model.quadData->outputQuadCurveArray, accepted);
    EXPECT_TRUE(model.adjustmentsAreNeutral());
    EXPECT_EQ(falls(accepted[0]), 0);
    for (const auto& channel : accepted)
      for (double v : channel) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 65535);
      }

    model.recompute();
    EXPECT_EQ(model.outputQuadCurve->at(0), drawn);
    for (std::size_t ch = 1; ch < 8; ++ch)
      for (std::size_t s = 0; s < 256; ++s)
        // Y is rebuilt by the follow rule from a source read back through it.
        EXPECT_NEAR((*model.outputQuadCurve)[ch][s], shown[ch][s], ch == 3 ? 8 : 1e-9) << ch << " " << s;

    auto held = std::make_shared<app::QuadDataFile>(*model.quadData);
    held->inputQuadCurveArray = accepted;
    app::QuadEditorModel reference(held, {});
    for (app::QuadEditorModel* m : {&model, &reference}) {
      m->mainBoost = 5;
      m->boostAll = true;
      m->recompute();
    }
    for (std::size_t ch = 0; ch < 8; ++ch)
      if (ch != 3) {
        EXPECT_EQ((*model.outputQuadCurve)[ch], (*reference.outputQuadCurve)[ch]) << ch;
      }
    EXPECT_GT((*model.outputQuadCurve)[0][230], drawn[230]);
  }
}

// Y follows K's end; a K drawn to a new end takes Y with it at once, so the
// next recompute moves nothing.
TEST(QuadEditorModel, ANewBlackEndTakesTheFollowingChannelAlong) {
  app::QuadEditorModel model(eightChannels(), {});
  model.recompute();
  const Curves shown = *model.outputQuadCurve;
  std::vector<double> halfK = shown[0];
  for (double& v : halfK) v = std::round(v / 2);
  ASSERT_TRUE(model.acceptDrawnChannel(0, halfK));
  const Curves accepted = *model.outputQuadCurve;
  EXPECT_LT(accepted[3][200], shown[3][200] - 1000);
  model.recompute();
  EXPECT_EQ(*model.outputQuadCurve, accepted);
}

TEST(QuadEditorModel, AcceptedChannelOutsideTheCurveChangesNothing) {
  app::QuadEditorModel model(eightChannels(), {});
  model.gamma = 0.6;
  model.recompute();
  const Curves shown = *model.outputQuadCurve;
  for (int index : {-1, 8}) EXPECT_FALSE(model.acceptDrawnChannel(index, std::vector<double>(256, 0)));
  EXPECT_EQ(*model.outputQuadCurve, shown);
  EXPECT_DOUBLE_EQ(model.gamma, 0.6);
}

}  // namespace
