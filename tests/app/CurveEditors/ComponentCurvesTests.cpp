/*
 * Checks the helper functions behind component saving directly on small hand-made curves, with no
 * rig, panels or files. The first test follows curves through capping, from the limited values to
 * the records of what was cut and the sentences made from those records. The second covers summing
 * curve sets, ink totals in percent, names suggested from Lab values, and the header lines and
 * file names of saved components.
 */
#include "VelinorApp/CurveEditors/ComponentCurveSaver.hpp"
#include "VelinorApp/CurveEditors/ComponentCurves.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace fs = std::filesystem;
using Curves = std::vector<std::vector<double>>;
const std::vector<std::string> eightInks = {"# K Curve",  "# C Curve",  "# M Curve",  "# Y Curve",
                                            "# LC Curve", "# LM Curve", "# LK Curve", "# LLK Curve"};

std::vector<double> flat(double v, std::size_t n = 256) { return std::vector<double>(n, v); }

TEST(ComponentCurves, CappingRecordsWhatWasAbove100Percent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> lastTwelve = flat(60000);
  // Steps 244 to 255 are twelve in a row up to the end, which is what lets the record say "the
  // last 12 steps".
  for (std::size_t i = 244; i < 256; ++i) lastTwelve[i] = 70000;
  std::vector<double> middle = flat(100);
  middle[100] = 70000;
  // The last step is above full ink, but step 100 is too, so the two do not form one run at the
  // end and the record's third field is false.
  middle[255] = 66000;
  std::vector<double> negative = flat(100);
  negative[3] = -5;
  negative[4] = nan;
  negative[5] = -std::numeric_limits<double>::infinity();

  // Four curves but three ink names: the fourth is reported by its position, counted from one, as
  // Channel 4. The negative curve is raised to 0 without a record, so three records come from four
  // curves.
  const auto boosted = app::capCurves({lastTwelve, middle, negative, lastTwelve}, {"# K Curve", "# C Curve", "# M Curve"}, true);
  ASSERT_EQ(boosted.capped.size(), 3u);
  EXPECT_EQ(boosted.capped[0], (app::CappedChannel{"K", 12, true, true}));
  EXPECT_EQ(boosted.capped[1], (app::CappedChannel{"C", 2, false, true}));
  EXPECT_EQ(boosted.capped[2], (app::CappedChannel{"Channel 4", 12, true, true}));
  EXPECT_EQ(boosted.curves[0][255], 65535);
  // Step 243 is the last one before the run, and values within range pass through unchanged.
  EXPECT_EQ(boosted.curves[0][243], 60000);
  EXPECT_EQ(boosted.curves[2][3], 0);
  EXPECT_EQ(boosted.curves[2][4], 0);
  EXPECT_EQ(boosted.curves[2][5], 0);
  EXPECT_EQ(app::capCurves({lastTwelve}, {"# LK Curve"}, false).capped[0], (app::CappedChannel{"LK", 12, true, false}));
  // Exactly 65535 is full ink, not above it, so it leaves no record.
  EXPECT_TRUE(app::capCurves({flat(65535), flat(0)}, {}, true).capped.empty());
  EXPECT_EQ(app::describeCappedChannel({"K", 12, true, true}),
            "Black Boost pushed K past 100% in the last 12 steps; saved at 100%.");
  EXPECT_EQ(app::describeCappedChannel({"C", 1, false, false}), "C was above 100% in 1 step; saved at 100%.");
}

TEST(ComponentCurves, SumsNamesAndHeaders) {
  Curves eight(8, flat(100)), six(6, flat(50, 200));
  // Sets may differ in channel and step count, and an empty one adds nothing. The result takes the
  // largest size: 100 + 50 = 150 where both have values, and 100 alone from step 200 on or in
  // channels 7 and 8.
  const auto sum = app::summedCurves({{}, eight, six});
  ASSERT_EQ(sum.size(), 8u);
  EXPECT_EQ(sum[0][0], 150);
  EXPECT_EQ(sum[0][255], 100);  // steps only the first set has
  EXPECT_EQ(sum[7][0], 100);    // channels only the first set has
  EXPECT_TRUE(app::summedCurves({{}, {}}).empty());
  // 65535 is 100% and 655.35 is 1%, giving 101% for the first three steps; the shorter channel has
  // no fourth step, so that one stays at 100%.
  const auto percent = app::inkSumPercent({flat(65535, 4), flat(655.35, 3)});
  ASSERT_EQ(percent.size(), 4u);
  EXPECT_NEAR(percent[0], 101, 1e-9);
  EXPECT_NEAR(percent[3], 100, 1e-9);

  struct Name {
    double a, b;
    std::string name;
  };
  // A small offset such as 15.9 still counts as Black, while an offset of 40 is named by its hue
  // angle: 270 degrees gives Cyan and 290 gives Magenta.
  for (const auto& c : std::vector<Name>{{15.9, 0, "Black"}, {0, 40, "Yellow"}, {-40, 0, "Cyan"}, {40, 0, "Magenta"},
                                         {0, -40, "Cyan"},  // hue 270 {40 * std::cos(135 * M_PI / 180), 40 * std::sin(135 * M_PI / 180), "Cyan"},
                                         {40 * std::cos(290 * M_PI / 180), 40 * std::sin(290 * M_PI / 180), "Magenta"}}) {
    app::VLN_InkComponent component("Old");
    // The lighter end is the paper, here neutral.
    component.labArray = std::vector<shared::CIELab>{shared::CIELab(50, 0, 0), shared::CIELab(40, c.a, c.b)};
    EXPECT_EQ(app::suggestedComponentName(component), c.name) << c.a << " " << c.b;
  }
  // Without Lab values there is no colour to judge, so the present name is kept.
  EXPECT_EQ(app::suggestedComponentName(app::VLN_InkComponent("Old")), "Old");

  EXPECT_EQ(app::componentQuadHeaderLine(6), "## QuadToneRIP K,C,M,Y,LC,LM");
  EXPECT_EQ(app::componentQuadHeaderLine(8), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  // A count of zero falls back to the eight-ink header.
  EXPECT_EQ(app::componentQuadHeaderLine(0), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(app::componentQuadHeaderLine(10), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK,OR,GR");
  // The explicit length of 11 keeps the NUL and the x after it in the string; without it the
  // string would end at Cold. Both the slash and the NUL become dashes.
  EXPECT_EQ(app::componentFileName(std::string("Warm/Cold\0x", 11), "quad"), "Warm-Cold-x.quad");
}

}  // namespace
