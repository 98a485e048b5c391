/*
 * Checks how a render is cut into strips and how it is stopped. An image is built, options set the
 * strip height, and the context hands finished strips to a sink or assembles them into a bitmap
 * whose samples are compared with hand-worked values. Cancellation comes by two routes: a callback
 * in the options, and a token published for the calling thread. That token outlives the render
 * call, so each test that publishes one restores the previous token before it ends. Pixel counters
 * inside colour kernels show how much work was done before a stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/image/RenderCancellation.hpp"
#include "tests/platform/image/ImageTestSupport.hpp"

using namespace platform;
using imagetest::gray8;
using imagetest::rgbaFloat;

TEST(ImageRender, StripHeightsFollowTheBudget) {
  // At 4000 pixels of four bytes a row takes 16,000 bytes, so 4194 rows come to just under 64 MiB.
  // The 300,000-pixel row below takes 1.2 MB, and its 64 rows come to more than that total.
  EXPECT_EQ(ImageContext::rowsPerStrip(PixelFormat::rgba8, 4000, 10), 4194);
  EXPECT_EQ(ImageContext::rowsPerStrip(PixelFormat::rgba8, 300000, 10), 64);
  EXPECT_EQ(ImageContext::rowsPerStrip(PixelFormat::gray16, 4000, 5000), 2097);
  EXPECT_EQ(ImageContext::rowsPerStrip(PixelFormat::gray8, 4000, 100), 256);
}

TEST(ImageRender, CancellationStopsBetweenStrips) {
  const Image image = Image::fromBitmap(gray8(4, 10, std::vector<std::uint8_t>(40, 7)));
  int strips = 0;
  RenderOptions options;
  options.rowsPerStrip = 3;
  // The callback reads the counter that the sink raises, so it turns true once the strips at rows
  // 0 and 3 are delivered. The strip at row 6 is never sunk, nor is the short one-row strip at the
  // end, which is why the sink can expect a height of 3 throughout.
  options.isCancelled = [&] { return strips >= 2; };
  try {
    ImageContext().renderStrips(image, PixelFormat::gray8, [&](const Bitmap& strip, int first) {
      EXPECT_EQ(first, strips * 3);
      EXPECT_EQ(strip.height, 3);
      ++strips;
    }, options);
    FAIL() << "the render should have been cancelled";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::cancelled);
  }
  EXPECT_EQ(strips, 2);
  // Cancelled before the first strip: nothing is rendered.
  options.isCancelled = [] { return true; };
  strips = 0;
  EXPECT_THROW(ImageContext().render(image, PixelFormat::gray8, options), ImageError);
}

TEST(ImageRender, StripsAssembleTopFirstWithProgress) {
  std::vector<std::uint8_t> values(4 * 5);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i * 10);
  const Image image = Image::fromBitmap(gray8(4, 5, values));
  RenderOptions options;
  options.rowsPerStrip = 2;
  std::vector<double> fractions;
  options.progress = [&](double f) { fractions.push_back(f); };
  const Bitmap b = ImageContext(WorkingSpace::sRGB).render(image, PixelFormat::rgba8, options);
  // Progress is the share of rows done after each strip: 2/5, 4/5, then 5/5, as the last strip has
  // a single row.
  EXPECT_EQ(fractions, (std::vector<double>{0.4, 0.8, 1.0}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.component(x, y, 1), values[static_cast<std::size_t>(y * 4 + x)]);
}

TEST(ImageRender, FractionalExtentRendersItsIntegralRectangle) {
  // The crop spans x from 0.25 to 1000.75. Rounding outwards gives 0 to 1001, so 1001 columns, and
  // 20.2 rows become 21.
  const Image image = Image::constant({1, 1, 1, 1}).cropped({0.25, 0, 1000.5, 20.2});
  const Bitmap b = ImageContext().render(image, PixelFormat::gray8);
  EXPECT_EQ(b.width, 1001);
  EXPECT_EQ(b.height, 21);
}

TEST(ImageRender, FormatsAndColourSpaces) {
  // 16-bit RGBA is premultiplied and little-endian.
  const Image half = Image::fromBitmap(rgbaFloat(1, 1, {1, 0.5f, 0, 0.5f}));
  const Bitmap rgba = ImageContext(WorkingSpace::sRGB).render(half, PixelFormat::rgba16);
  EXPECT_EQ(rgba.data.size(), 8u);
  // Red 1 times alpha 0.5 is 32767.5 of 65535, rounded to 32768, or 0x8000. Green 0.5 becomes 0.25
  // after premultiplying, which is 16384.
  EXPECT_EQ(rgba.component(0, 0, 0), 32768u);
  EXPECT_EQ(rgba.component(0, 0, 1), 16384u);
  EXPECT_EQ(rgba.component(0, 0, 3), 32768u);
  EXPECT_EQ(rgba.data[0], 0x00);
  EXPECT_EQ(rgba.data[1], 0x80);

  // sRGB gray 0.5 drawn into Gray Gamma 2.2: the light of 0.5 (0.214) encoded
  // with gamma 2.2 is about 0.496, not 0.5.
  const Image mid = Image::fromBitmap(rgbaFloat(1, 1, {0.5f, 0.5f, 0.5f, 1}));
  const Bitmap gray = ImageContext(WorkingSpace::sRGB).render(mid, PixelFormat::gray16);
  EXPECT_EQ(gray.colorSpace, BitmapColorSpace::grayGamma22);
  EXPECT_NEAR(gray.component(0, 0, 0) / 65535.0, 0.4962, 0.003);
  const Image white = Image::fromBitmap(rgbaFloat(1, 1, {1, 1, 1, 1}));
  EXPECT_EQ(ImageContext().render(white, PixelFormat::gray8).component(0, 0, 0), 255u);

  // Gray Gamma 2.2 input goes the other way.
  Bitmap g = gray8(1, 1, {127});
  // The helper tags its bitmap as sRGB, so the tag is replaced here. 127/255 is 0.498, whose light
  // at gamma 2.2 is about 0.216, and sRGB encodes that as about 0.502.
  g.colorSpace = BitmapColorSpace::grayGamma22;
  const RGBA back = ImageContext(WorkingSpace::sRGB).areaAverage(Image::fromBitmap(g), {0, 0, 1, 1});
  EXPECT_NEAR(back.red, 0.504, 0.004);
  EXPECT_NEAR(back.red, back.blue, 1e-3);
}

TEST(ImageRender, TheThreadsTokenCancelsItsRenderOnly) {
  const Image image = Image::fromBitmap(gray8(2, 6, std::vector<std::uint8_t>(12, 9)));
  RenderOptions options;
  options.rowsPerStrip = 2;
  auto token = std::make_shared<RenderCancellation>();
  auto outer = std::make_shared<RenderCancellation>();
  // An outer token is published first so that the inner publish has something other than null to
  // return and to put back later.
  const auto before = RenderCancellation::publish(outer);
  const auto previous = RenderCancellation::publish(token);
  EXPECT_EQ(previous, outer);
  int strips = 0;
  EXPECT_THROW(ImageContext().renderStrips(image, PixelFormat::gray8, [&](const Bitmap&, int) {
    // Cancelling from the sink during the first of three strips must keep the second from
    // arriving.
    if (++strips == 1) token->cancel();
  }, options), ImageError);
  EXPECT_EQ(strips, 1);
  // Another thread's render does not see this thread's token.
  std::thread other([&] { EXPECT_NO_THROW(ImageContext().render(image, PixelFormat::gray8, options)); });
  other.join();
  RenderCancellation::restore(previous);
  EXPECT_EQ(RenderCancellation::current(), outer);
  // The outer token is current again and was never cancelled, so the same render now succeeds on
  // this thread.
  EXPECT_NO_THROW(ImageContext().render(image, PixelFormat::gray8, options));
  RenderCancellation::restore(before);
  EXPECT_EQ(RenderCancellation::current(), nullptr);
}

// A render that is one strip still stops soon after its token is cancelled,
// not when the strip is done.
TEST(ImageRender, TheTokenStopsARenderInsideItsStrip) {
  constexpr int width = 64, height = 8192;
  auto token = std::make_shared<RenderCancellation>();
  std::atomic<long> pixels{0};
  // Translucent, so the kernel runs for every pixel rather than once per value.
  const Image image = Image::constant({0.5, 0.5, 0.5, 0.5}).cropped({0, 0, width, height}).colorKernel(
      [&](const float* in, float* out) {
        // fetch_add returns the old count, so just the first pixel cancels, even if several
        // threads run the kernel.
        if (pixels.fetch_add(1) == 0) token->cancel();
        for (int c = 0; c < 4; ++c) out[c] = in[c];
      });
  RenderOptions options;
  // With the whole image as one strip, a check made between strips would come too late to stop
  // anything.
  options.rowsPerStrip = height;
  const auto previous = RenderCancellation::publish(token);
  try {
    ImageContext().render(image, PixelFormat::rgba8, options);
    // ADD_FAILURE records the failure and goes on. FAIL would return here and leave the cancelled
    // token published for later tests on this thread.
    ADD_FAILURE() << "the render should have been cancelled";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::cancelled) << e.what();
  }
  RenderCancellation::restore(previous);
  EXPECT_LT(pixels.load(), long(width) * height / 2);
}

// Streamed strips are rendered ahead of the sink, but only a few strips
// ahead: a slow sink holds the library back, rows arrive complete and in
// order, and a token cancelled inside a strip still stops it there.
TEST(ImageRender, StreamedStripsRunAheadBoundedInOrderAndStopInsideAStrip) {
  constexpr int width = 64, height = 40000, rows = 1000;
  std::atomic<long> pixels{0};
  const Image image = Image::constant({0.5, 0.5, 0.5, 0.5}).cropped({0, 0, width, height}).colorKernel(
      [&](const float* in, float* out) {
        pixels.fetch_add(1);
        for (int c = 0; c < 4; ++c) out[c] = in[c];
      });
  RenderOptions options;
  options.rowsPerStrip = rows;
  long renderedWhileFirstWaited = 0;
  int next = 0;
  ImageContext(WorkingSpace::sRGB).renderStrips(image, PixelFormat::rgba8, [&](const Bitmap& strip, int first) {
    EXPECT_EQ(first, next);
    EXPECT_EQ(strip.height, std::min(rows, height - first));
    // Alpha 0.5 is 127.5 of 255, stored as 128. Reading it in the last row shows that the strip
    // was filled to its end before the sink got it.
    EXPECT_EQ(strip.component(3, strip.height - 1, 3), 128);
    next += strip.height;
    if (first == 0) {
      // The pause gives the renderer time to run as far ahead as it will. Unbounded, it could work
      // through many of the 40 strips meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      renderedWhileFirstWaited = pixels.load();
    }
  }, options);
  EXPECT_EQ(next, height);
  // Eight strips are 512,000 of the image's 2,560,000 pixels.
  EXPECT_LT(renderedWhileFirstWaited, long(width) * rows * 8);

  auto token = std::make_shared<RenderCancellation>();
  // The counter must start from zero again, because the next kernel cancels when it sees a count
  // of 0.
  pixels = 0;
  const Image cancelling = Image::constant({0.5, 0.5, 0.5, 0.5}).cropped({0, 0, width, height}).colorKernel(
      [&](const float* in, float* out) {
        if (pixels.fetch_add(1) == 0) token->cancel();
        for (int c = 0; c < 4; ++c) out[c] = in[c];
      });
  options.rowsPerStrip = height;
  const auto previous = RenderCancellation::publish(token);
  int sunk = 0;
  try {
    ImageContext().renderStrips(cancelling, PixelFormat::rgba8, [&](const Bitmap&, int) { ++sunk; }, options);
    ADD_FAILURE() << "the render should have been cancelled";
  } catch (const ImageError& e) {
    EXPECT_EQ(e.kind(), ImageError::Kind::cancelled) << e.what();
  }
  RenderCancellation::restore(previous);
  // A strip cut short by the token is not handed to the sink, so no partly rendered rows get
  // through.
  EXPECT_EQ(sunk, 0);
  EXPECT_LT(pixels.load(), long(width) * height / 2);
}
