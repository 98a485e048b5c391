/*
 * Checks the preview model without a window. The selected segment and the Dmax flag decide which
 * ramp previewRamp returns and whether its lightness is stretched, and imageToSave uses that
 * choice on the opened image at full size. Where no ramp can be had, the outcome depends on the
 * segment: segment 0 saves the image itself, segment 1 saves nothing.
 */
#include "VelinorApp/Negatives/ImagePreviewModel.hpp"
#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"
#include "platform/image/ImageContext.hpp"

#include <gtest/gtest.h>

namespace {

using shared::CIELab;

TEST(ImagePreviewModel, SegmentsPickAndStretchTheirRamps) {
  app::ImagePreviewModel model;
  model.applyColorRamps({{CIELab(95, 1, 4), CIELab(57.5, 1, 4), CIELab(20, 1, 4)}});
  EXPECT_TRUE(model.correctedMeasurements.empty());
  struct Row {
    std::optional<int> segment;
    bool dmax;
    bool visible;
    double firstL;
    double lastL;
  };
  // Stretching maps L 95 to 100 and L 20 to 0 by (L - 20) / 75 * 100. Dmax keeps the measured ends
  // in segments 1 and 2, while segment 3 keeps them with either setting.
  for (const Row& r : {Row{1, false, true, 100, 0}, Row{1, true, true, 95, 20}, Row{2, false, true, 100, 0},
                       Row{2, true, true, 95, 20}, Row{3, false, false, 95, 20}, Row{3, true, false, 95, 20}}) {
    model.selectedSegment = r.segment;
    model.simulateDmax = r.dmax;
    EXPECT_EQ(model.simulateDmaxVisible(), r.visible);
    const auto ramp = model.previewRamp();
    ASSERT_EQ(ramp.size(), 3u) << *r.segment;
    EXPECT_NEAR(ramp.front().L, r.firstL, 1e-9) << *r.segment << r.dmax;
    EXPECT_NEAR(ramp.back().L, r.lastL, 1e-9) << *r.segment << r.dmax;
    // Stretching changes the lightness and leaves b as measured.
    EXPECT_EQ(ramp[1].b, 4);
  }
  // Segment 0, an unknown segment and no selection give an empty ramp, which means no toning.
  for (const std::optional<int> s : {std::optional<int>{0}, std::optional<int>{9}, std::optional<int>{}}) {
    model.selectedSegment = s;
    EXPECT_TRUE(model.previewRamp().empty());
    EXPECT_FALSE(model.simulateDmaxVisible());
  }
  // Equal ends read as full lightness instead of NaN.
  EXPECT_EQ(app::lightnessPercentPairs({CIELab(50, 0, 0), CIELab(50, 1, 1)})[1].L, 100);
}

TEST(ImagePreviewModel, SavingTonesTheFullImageOrKeepsItInSegmentZero) {
  app::ImagePreviewModel model;
  EXPECT_FALSE(model.imageToSave());
  const platform::Image image = platform::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 2400, 1200});
  model.showOpenedImage(image, "print");
  EXPECT_EQ(model.proposedName(), "print-VLN preview");
  // The preview is reduced from 2400 to 1600 wide, but the saved image below must keep 2400.
  EXPECT_NEAR(model.previewCIImage->extent().width, 1600, 1);
  ASSERT_TRUE(model.imageToSave());
  // The same node shows that the opened image itself is handed back, not a toned or reduced copy.
  EXPECT_EQ(model.imageToSave()->node(), image.node());
  model.selectedSegment = 1;
  EXPECT_FALSE(model.imageToSave());  // no ramp yet
  model.applyColorRamps({{CIELab(95, 2, 8), CIELab(20, 2, 8)}, {}});
  const auto toned = model.imageToSave();
  ASSERT_TRUE(toned);
  EXPECT_EQ(toned->extent().width, 2400);
  // The picture is one constant colour, so rendering a single pixel is enough to judge the toning.
  const auto pixels = platform::ImageContext(platform::WorkingSpace::sRGB).render(
      toned->cropped({0, 0, 1, 1}), platform::PixelFormat::rgba8);
  EXPECT_GT(pixels.component(0, 0, 0), pixels.component(0, 0, 2));  // warm toning
}

}  // namespace
