/*
 * Renders images to gray and RGB bitmaps strip by strip, exports them as TIFF, PNG or JPEG, and
 * checks sizes, pixels and file metadata. Most files go into the temporary home and are judged by
 * outside tools (tiffinfo, exiftool, transicc), so tests that need a missing tool are skipped.
 * Cancellation travels through a token published on the current thread, which the exporter picks
 * up without being passed it. A test must therefore publish the token before the render starts and
 * put the earlier one back afterwards.
 */
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/RenderCancellation.hpp"
#include "tests/app/Negatives/WindowTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using app::NegativeExporter;
using app::NegativeFileFormat;
using platform::Image;
using platform::RenderCancellation;
using negatives_test::hasTool;
using negatives_test::run;

Image grayImage(double v, platform::Rect extent) { return Image::constant({v, v, v, 1}).cropped(extent); }

// Opens in binary mode so that file signatures and contents compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Publishes a token on this thread for the scope's life.
struct PublishedToken {
  // The order of the two fields matters: members initialise from top to bottom, so the token
  // exists before the next line publishes it and keeps whatever was published earlier.
  std::shared_ptr<RenderCancellation> token = std::make_shared<RenderCancellation>();
  std::shared_ptr<RenderCancellation> previous = RenderCancellation::publish(token);
  // Puts the earlier token back even when an ASSERT leaves the test early; otherwise a cancelled
  // token would stay on the thread and stop renders in later tests.
  ~PublishedToken() { RenderCancellation::restore(previous); }
};

TEST(NegativeExporter, StripArithmetic) {
  // A 64 MiB strip of 4-byte RGBA pixels, 4000 wide, holds 67108864 / 16000 = 4194 whole rows. At
  // 300000 wide the same sum gives 55, so the minimum of 64 rows applies.
  EXPECT_EQ(NegativeExporter::rgbRowsPerStrip(4000, 8), 4194);
  EXPECT_EQ(NegativeExporter::rgbRowsPerStrip(300000, 8), 64);
  // Gray at 16 bits is counted at 8 bytes a pixel, as for RGBA16, not at the 2 bytes it ends up
  // with: 67108864 / 32000 = 2097 rows.
  EXPECT_EQ(NegativeExporter::grayRowsPerStrip(4000, 5000, 16), 2097);
  EXPECT_EQ(5000 - 2 * 2097, 806);
  EXPECT_EQ(NegativeExporter::grayRowsPerStrip(4000, 100, 16), 256);  // one strip of 100 rows
  EXPECT_EQ(NegativeExporter::grayRowsPerStrip(10'000'000, 5000, 16), 256);  // a row beyond 64 MiB

  const NegativeExporter exporter;
  std::vector<double> fractions;
  const auto gray = exporter.renderGray(grayImage(0.5, {0, 0, 4000, 5000}), 16,
                                        [&](double f) { fractions.push_back(f); });
  ASSERT_TRUE(gray);
  // 5000 rows split into 2097 + 2097 + 806, and progress is reported once per finished strip as
  // the share of rows done: about 0.419, 0.839 and then exactly 1.
  ASSERT_EQ(fractions.size(), 3u);
  EXPECT_NEAR(fractions[0], 2097.0 / 5000, 1e-9);
  EXPECT_EQ(fractions[2], 1.0);
}

TEST(NegativeExporter, RendersTheIntegralExtentAndRefusesEmptyOrNonFiniteOnes) {
  const NegativeExporter exporter;
  // The extent grows outward to whole pixels: x runs from 0.25 to 1000.75, which covers columns 0
  // to 1001, and a height of 20.2 needs 21 rows.
  const auto rgb = exporter.renderRGB(grayImage(1, {0.25, 0, 1000.5, 20.2}), 8);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->width, 1001);
  EXPECT_EQ(rgb->height, 21);
  EXPECT_EQ(rgb->format, platform::PixelFormat::rgba8);
  const auto gray = exporter.renderGray(grayImage(1, {0.25, 0, 1000.5, 20.2}), 16);
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->width, 1001);
  EXPECT_EQ(gray->format, platform::PixelFormat::gray16);

  const fs::path target = testsupport::temporaryHome() / "empty.tif";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const platform::Rect r : {platform::Rect{0, 0, 0, 10}, platform::Rect{0, 0, 10, 0},
                                 platform::Rect{0, 0, nan, 10}, platform::Rect::infinite()}) {
    // An unbounded constant is used as it is for the infinite case, since cropping is what gives
    // the other images their extent.
    const Image image = r.isInfinite() ? Image::constant({1, 1, 1, 1}) : grayImage(1, r);
    EXPECT_FALSE(exporter.renderRGB(image, 8));
    EXPECT_FALSE(exporter.renderGray(image, 8));
    EXPECT_FALSE(exporter.exportImage(image, target, NegativeFileFormat::tiff16));
  }
  // The refusal has to come before anything is created at the target, so a failed export leaves no
  // empty file behind.
  EXPECT_FALSE(fs::exists(target));
}

TEST(NegativeExporter, DrawStepSeesTheFullFrameAndExportWritesTheSamePixels) {
  const NegativeExporter exporter;
  const app::DigitalNegativeRenderer renderer;
  const Image source = Image::linearGradient({0, 0}, {0, 0, 0, 1}, {300, 0}, {1, 1, 1, 1}).cropped({0, 0, 300, 40});
  const Image negative = renderer.render(source, true, std::vector<double>{5, 60, 95});
  int drawnRows = 0;
  // The draw callback receives the bitmap by reference and can change it, so it must see the
  // assembled frame of 40 rows.
  const auto framed = exporter.renderGray(negative, 16, {}, [&](platform::Bitmap& b) { drawnRows = b.height; });
  ASSERT_TRUE(framed);
  EXPECT_EQ(drawnRows, 40);
  const fs::path path = testsupport::temporaryHome() / "negative.tif";
  ASSERT_TRUE(exporter.exportImage(negative, path, NegativeFileFormat::tiff16));
  platform::ImageReadOptions raw;
  // With colour management off, the stored numbers come back without a profile conversion and can
  // be compared directly with the rendered gray levels.
  raw.colorManaged = false;
  const platform::Bitmap back =
      platform::ImageContext(platform::WorkingSpace::sRGB).render(platform::readImage(path, raw), platform::PixelFormat::rgba16);
  ASSERT_EQ(back.width, 300);
  // Nine columns, 0 to 296, are sampled on a middle row. The tolerance of 2 is out of 65535, so a
  // mirrored or uncurved file would fail at once.
  for (int x = 0; x < 300; x += 37) EXPECT_NEAR(back.component(x, 20, 0), framed->component(x, 20, 0), 2) << x;
}

TEST(NegativeExporter, WritesGrayTIFFAndPNGWithProfileAndOptionalResolution) {
  if (!hasTool("tiffinfo") || !hasTool("exiftool")) GTEST_SKIP() << "tiffinfo or exiftool missing";
  const NegativeExporter exporter;
  const fs::path home = testsupport::temporaryHome();
  const Image image = grayImage(0.5, {0, 0, 64, 32});

  ASSERT_TRUE(exporter.exportImage(image, home / "n16.tif", NegativeFileFormat::tiff16, 720.0));
  const std::string t16 = run("tiffinfo '" + (home / "n16.tif").string() + "' 2>&1");
  EXPECT_NE(t16.find("Bits/Sample: 16"), std::string::npos) << t16;
  EXPECT_NE(t16.find("Samples/Pixel: 1"), std::string::npos) << t16;
  EXPECT_NE(t16.find("min-is-black"), std::string::npos) << t16;
  EXPECT_NE(t16.find("ICC Profile"), std::string::npos) << t16;
  EXPECT_NE(t16.find("Resolution: 720, 720 pixels/inch"), std::string::npos) << t16;

  ASSERT_TRUE(exporter.exportImage(image, home / "n8.tif", NegativeFileFormat::tiff8));
  const std::string t8 = run("tiffinfo '" + (home / "n8.tif").string() + "' 2>&1");
  EXPECT_NE(t8.find("Bits/Sample: 8"), std::string::npos) << t8;
  EXPECT_EQ(t8.find("Resolution:"), std::string::npos) << t8;  // none unless asked

  // png8 writes PNG whatever the extension says.
  ASSERT_TRUE(exporter.exportImage(image, home / "named.tif", NegativeFileFormat::png8));
  // Byte 0 of a PNG signature is not a letter; the text "PNG" fills bytes 1 to 3.
  EXPECT_EQ(readAll(home / "named.tif").substr(1, 3), "PNG");
  const std::string png = run("exiftool -s -FileType -ColorType -BitDepth -ProfileDescription '" +
                              (home / "named.tif").string() + "'");
  EXPECT_NE(png.find("PNG"), std::string::npos) << png;
  EXPECT_NE(png.find("Grayscale"), std::string::npos) << png;
  EXPECT_NE(png.find(": 8"), std::string::npos) << png;

  const auto bitmap = exporter.renderGray(image, 8);
  ASSERT_TRUE(bitmap);
  ASSERT_TRUE(exporter.write(*bitmap, home / "w.png", NegativeFileFormat::png8, 300.0));
  // PNG stores resolution per metre, so 300 pixels per inch becomes 300 / 0.0254 = 11811.
  EXPECT_NE(run("exiftool -s -PixelsPerUnitX '" + (home / "w.png").string() + "'").find("11811"), std::string::npos);
  // Missing parent folders are not created; the write reports failure through its return value.
  EXPECT_FALSE(exporter.write(*bitmap, home / "missing/folder/w.png", NegativeFileFormat::png8));
}

TEST(NegativeExporter, GrayValueMatchesLittleCMSGrayGamma22) {
  if (!hasTool("transicc")) GTEST_SKIP() << "transicc missing";
  const std::string oracle = run("echo '128 128 128' | transicc -i '*sRGB' -o '*Gray22' -n 2>/dev/null");
  // Takes the first number printed, skipping leading blanks and stopping at the next blank or line
  // end.
  const auto expected = platform::parseDouble(oracle.substr(oracle.find_first_not_of(" \n")).substr(
      0, oracle.substr(oracle.find_first_not_of(" \n")).find_first_of(" \n")));
  ASSERT_TRUE(expected) << oracle;
  // sRGB level 128 stands for a light of about 0.216, which a plain 2.2 gamma encodes as about
  // 127. The two curves nearly meet here, hence the tolerance of one level.
  const auto gray = NegativeExporter().renderGray(grayImage(128.0 / 255, {0, 0, 2, 2}), 8);
  ASSERT_TRUE(gray);
  EXPECT_NEAR(gray->component(0, 0, 0), *expected, 1.0);
}

TEST(NegativeExporter, ProofsAreWrittenAsRGBATIFFOrJPEGAndFailuresAreReported) {
  if (!hasTool("tiffinfo") || !hasTool("exiftool")) GTEST_SKIP() << "tiffinfo or exiftool missing";
  const fs::path home = testsupport::temporaryHome();
  const auto proof = NegativeExporter().renderRGB(grayImage(0.3, {0, 0, 40, 30}), 8);
  ASSERT_TRUE(proof);
  ASSERT_TRUE(app::writeProofImage(*proof, home / "proof.tif", false));
  const std::string t = run("tiffinfo '" + (home / "proof.tif").string() + "' 2>&1");
  EXPECT_NE(t.find("Bits/Sample: 8"), std::string::npos) << t;
  // The alpha channel is kept in the TIFF, so a proof has four samples a pixel where a negative
  // has one.
  EXPECT_NE(t.find("Samples/Pixel: 4"), std::string::npos) << t;
  ASSERT_TRUE(app::writeProofImage(*proof, home / "proof.jpg", true));
  EXPECT_NE(run("exiftool -s -FileType '" + (home / "proof.jpg").string() + "'").find("JPEG"), std::string::npos);
  EXPECT_FALSE(app::writeProofImage(*proof, home / "no/such/folder/proof.jpg", true));
}

TEST(NegativeExporter, CancelledFromAnotherThreadReturnsNothingAndKeepsTheOldFile) {
  const fs::path path = testsupport::temporaryHome() / "old.tif";
  std::ofstream(path) << "old contents";
  const NegativeExporter exporter;
  {
    PublishedToken published;
    // The join makes sure the cancel has happened before the export begins. The lambda holds its
    // own shared pointer, so the token outlives the thread's use of it.
    std::thread([token = published.token] { token->cancel(); }).join();
    EXPECT_FALSE(exporter.exportImage(grayImage(0.5, {0, 0, 64, 64}), path, NegativeFileFormat::tiff16));
    EXPECT_FALSE(exporter.renderRGB(grayImage(0.5, {0, 0, 64, 64}), 8));
  }
  EXPECT_EQ(readAll(path), "old contents");
  // The folder may hold the old file and subfolders but no other file, so a partly written
  // temporary would be caught here.
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    EXPECT_TRUE(entry.path() == path || entry.is_directory()) << "left behind: " << entry.path();

  // Cancelled between strips: the first strip's progress hands the cancel to
  // another thread; the next strip's check stops the render.
  PublishedToken published;
  int strips = 0;
  const auto gray = exporter.renderGray(grayImage(0.5, {0, 0, 4000, 5000}), 16, [&](double) {
    ++strips;
    std::thread([token = published.token] { token->cancel(); }).join();
  });
  // The render gives up after 2097 of 5000 rows and returns nothing rather than a partly filled
  // bitmap.
  EXPECT_FALSE(gray);
  EXPECT_EQ(strips, 1);
  // A token that is not cancelled never stops a render.
  RenderCancellation::restore(nullptr);
  // The cancelled token has just been withdrawn from this thread, so the same exporter works again
  // and writes to the path that held the old file. The holder still restores the earlier token
  // when the test ends.
  EXPECT_TRUE(exporter.exportImage(grayImage(0.5, {0, 0, 8, 8}), path, NegativeFileFormat::tiff8));
}

}  // namespace
