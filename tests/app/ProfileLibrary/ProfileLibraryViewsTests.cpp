/*
 * Renders the ramp strip and the curve thumbnail off screen and checks single pixels. Data is put
 * straight into the views' public fields, then the view is drawn into a transparent image, so an
 * alpha of 0 means that nothing was painted there. Pixel positions are given y-up to match the
 * plot coordinates, with the plot starting at 24, 15 and measuring 170 by 79 in a 200 by 100 view.
 */
#include "VelinorApp/ProfileLibrary/ui/CurvePreviewThumbView.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProofRampStripView.hpp"

#include "platform/ui/SemanticColors.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QImage render(QWidget& view) {
  QImage image(view.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which would otherwise fill the
  // transparent pixels.
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Pixels in y-up view coordinates.
QColor at(const QImage& image, int x, int yUp) { return image.pixelColor(x, image.height() - 1 - yUp); }

// The tolerance of 40 per component leaves room for antialiased line edges; the alpha limit
// rejects faint traces.
bool isInk(const QColor& c, int r, int g, int b) {
  return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40 && c.alpha() > 100;
}

TEST(ProofRampStripView, EmptyRampIsAPlainFillAndARampRunsLightToDark) {
  app::ProofRampStripView view;
  view.resize(300, 20);
  auto image = render(view);
  const QColor fill = platform::SemanticColors::quaternaryLabel();
  // Filled edge to edge: no border.
  for (const int x : {0, 150, 299}) EXPECT_EQ(at(image, x, 0).rgba(), at(image, 150, 10).rgba()) << x;
  EXPECT_NEAR(at(image, 150, 10).alpha(), fill.alpha(), 2);

  // The dark sample is given first, so a light pixel at x 40 shows that the view sorts the ramp.
  view.labs = {{10, 0, 0}, {95, 0, 0}};
  view.update();
  image = render(view);
  EXPECT_GT(at(image, 40, 10).lightness(), 200);
  EXPECT_LT(at(image, 260, 10).lightness(), 60);
  platform::TestHarness::saveScreenshot(&view, testsupport::temporaryHome() / "ramp.png");

}

TEST(CurvePreviewThumbView, DrawsOnlyTheFrameWithoutData) {
  app::CurvePreviewThumbView view;
  view.resize(200, 100);
  const auto image = render(view);
  // The plot's grid lines would cross the middle of the plot.
  const int midX = 24 + 170 / 2, midY = 15 + 79 / 2;
  EXPECT_EQ(at(image, midX, midY).alpha(), 0);
  EXPECT_EQ(at(image, 24, 15).alpha(), 0);
  EXPECT_NE(at(image, 0, 50).alpha(), 0);
}

TEST(CurvePreviewThumbView, ChannelsWinOverTheCorrectionAndChannelZeroIsOnTop) {
  app::CurvePreviewThumbView view;
  view.resize(200, 100);
  // In a flat curve every column has the same height, so any x inside the plot will do. Half scale
  // lies at 15 + 39.5 = 54.5, and 70000 is clamped to the top edge at 94.
  std::vector<double> flatHalf(256, 65535 / 2.0), flatTop(256, 70000);
  // Channel 2 has one sample and so no line, yet channel 3 must still take its colour from its own
  // index.
  view.quad = {flatHalf, flatHalf, {1234}, flatTop};
  view.quadInks = {"# K Curve", "# C Curve"};
  view.correction = std::vector<double>(256, 25);
  const auto image = render(view);
  const int x = 120;
  const int halfY = static_cast<int>(15 + 79 / 2.0);
  // Channel 0 (black) over channel 1 (cyan) on the same line.
  EXPECT_TRUE(isInk(at(image, x, halfY), 0, 0, 0)) << at(image, x, halfY).name().toStdString();
  // Channel 3 takes palette entry 3 (yellow) at the top edge of the plot.
  bool yellowAtTop = false;
  // The line is centred on the plot's edge, so its strongest pixel may fall one row to either
  // side.
  for (int dy = -1; dy <= 1; ++dy) yellowAtTop |= isInk(at(image, x, 15 + 79 + dy), 255, 255, 0);
  EXPECT_TRUE(yellowAtTop);
  // The correction at 25 % is not drawn.
  const int quarterY = static_cast<int>(15 + 79 * 0.25);
  EXPECT_FALSE(isInk(at(image, x + 3, quarterY + 2), 0, 0, 0));
  platform::TestHarness::saveScreenshot(&view, testsupport::temporaryHome() / "thumb.png");
}

}  // namespace
