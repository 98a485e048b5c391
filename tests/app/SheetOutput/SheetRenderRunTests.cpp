/*
 * Checks how one render is tracked from start to end and how a sheet is rendered into a file.
 * Beginning a run creates a cancellation token, progress and cancel act on that run, and finishing
 * it decides between done and cancelled. While the work runs, its token is published as the
 * current one, which is how a cancel reaches code that is not handed the token directly. The
 * saving tests render real files into a temporary home and check their size, depth, permissions
 * and what is left behind after a cancel or a failure.
 */
#include "VelinorApp/SheetOutput/SheetRenderRun.hpp"

#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <fstream>

using namespace app;
namespace fs = std::filesystem;
using platform::RenderCancellation;

namespace {

// The value is where the ramp starts, not a flat tone. With a width of 60 and a value of 128, each
// row runs from 128 to 187; larger sums wrap at 256.
platform::Bitmap gray(int width, int height, std::uint8_t value) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  // A ramp, so the render's flat-area check stays quiet.
  for (int i = 0; i < width * height; ++i) b.data.push_back(static_cast<std::uint8_t>((value + i % width) & 0xff));
  return b;
}

fs::path sourceImage() {
  const fs::path path = testsupport::temporaryHome() / "gray.png";
  platform::writeImageFile(gray(60, 60, 128), path, {});
  return path;
}

// A page of one square inch, filled to its edges by one image. At 720 ppi it renders to only 720 ×
// 720 pixels, which keeps the repeated saves short.
SheetDocument smallSheet(const fs::path& file) {
  SheetDocument document;
  document.layout.paperSize = {72, 72};
  document.layout.imageableBounds = {0, 0, 72, 72};
  document.layout.mirrorDefault = false;
  document.images.emplace_back(UUID(), file, platform::Rect{0, 0, 72, 72});
  return document;
}

// Directory order is unspecified, so the names are sorted to let two listings be compared.
// Subfolders are listed as well, so a folder created by mistake would show up.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

TEST(SheetRenderRun, OneRenderAtATimeAndABarThatNeverMovesBack) {
  SheetRenderRun run;
  // With no render running, progress has no value to show and there is nothing to cancel.
  EXPECT_FALSE(run.progress(0.5));
  EXPECT_FALSE(run.cancel());
  ASSERT_TRUE(run.begin());
  const auto token = run.token();
  ASSERT_TRUE(token);
  EXPECT_FALSE(run.begin());
  EXPECT_EQ(run.token(), token);  // the running render's token is untouched

  // The shown value is the highest so far, kept within 1.0. The 0.2 stays at 0.3, NaN changes
  // nothing, and 1.7 becomes 1.0, after which 0.5 can no longer lower it.
  const struct {
    double fraction, shown;
  } steps[] = {{0.3, 0.3}, {0.2, 0.3}, {std::nan(""), 0.3}, {0.96, 0.96}, {1.7, 1.0}, {0.5, 1.0}};
  for (const auto& step : steps) {
    const auto value = run.progress(step.fraction);
    ASSERT_TRUE(value) << step.fraction;
    EXPECT_DOUBLE_EQ(*value, step.shown) << step.fraction;
  }
  EXPECT_EQ(run.finish(token, false), SheetRenderRun::Ending::done);
  EXPECT_FALSE(run.isRendering());

  // A new render starts from an empty bar with a fresh token.
  ASSERT_TRUE(run.begin());
  EXPECT_NE(run.token(), token);
  EXPECT_DOUBLE_EQ(run.progressValue(), 0);
}

TEST(SheetRenderRun, ACancelCountsUnlessTheResultIsAlreadyInPlace) {
  // A cancel that comes after the result has been put in place is too late, so the last case ends
  // as done: reporting it as cancelled would deny a file that is there.
  const struct {
    bool cancel, inPlace;
    SheetRenderRun::Ending ending;
  } cases[] = {{false, false, SheetRenderRun::Ending::done},
               {false, true, SheetRenderRun::Ending::done},
               {true, false, SheetRenderRun::Ending::cancelled},
               {true, true, SheetRenderRun::Ending::done}};
  for (const auto& c : cases) {
    SheetRenderRun run;
    ASSERT_TRUE(run.begin());
    // Taken before the finish, because the run lets go of its token when it ends, as the last
    // check in this loop shows.
    const auto token = run.token();
    if (c.cancel) {
      EXPECT_TRUE(run.cancel());
      EXPECT_TRUE(run.isCancelling());
    }
    EXPECT_EQ(run.finish(token, c.inPlace), c.ending) << c.cancel << c.inPlace;
    EXPECT_FALSE(run.isRendering());
    EXPECT_FALSE(run.token());
  }
}

TEST(SheetRenderRun, TheTokenIsPublishedForTheWorkAndThenRestored) {
  auto outer = std::make_shared<RenderCancellation>();
  auto inner = std::make_shared<RenderCancellation>();
  EXPECT_EQ(RenderCancellation::current(), nullptr);
  // Publishing nests: after the inner work the outer token is current again, not none. The work's
  // return value is passed through, and work that returns nothing is accepted too.
  const int seen = withPublishedToken(outer, [&] {
    EXPECT_EQ(RenderCancellation::current(), outer);
    withPublishedToken(inner, [&] { EXPECT_EQ(RenderCancellation::current(), inner); });
    EXPECT_EQ(RenderCancellation::current(), outer);
    return 7;
  });
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(RenderCancellation::current(), nullptr);
  // Also when the work throws.
  EXPECT_THROW(withPublishedToken(outer, []() -> int { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(RenderCancellation::current(), nullptr);
}

TEST(SheetSaveFormats, PopUpIndexesFormatsAndTypes) {
  // The index is the position in the pop-up, so the order of its entries and this mapping have to
  // change together.
  const struct {
    int index;
    NegativeFileFormat format;
    std::vector<std::string> types;
    int bits;
  } cases[] = {{0, NegativeFileFormat::tiff16, {"tiff", "tif"}, 16},
               {1, NegativeFileFormat::tiff8, {"tiff", "tif"}, 8},
               {2, NegativeFileFormat::png8, {"png"}, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(SheetSaveFormats::format(c.index), c.format) << c.index;
    EXPECT_EQ(SheetSaveFormats::allowedTypes(c.index), c.types) << c.index;
    EXPECT_EQ(SheetSaveFormats::bitsPerComponent(c.format), c.bits) << c.index;
  }
  // The layout's 16-bit setting picks between the two TIFF entries; PNG is not preselected in
  // either case.
  EXPECT_EQ(SheetSaveFormats::initialIndex(true), 0);
  EXPECT_EQ(SheetSaveFormats::initialIndex(false), 1);
}

TEST(SheetSaving, ALetterSheetIsSavedAt720ppiSixteenBitWithProgress) {
  const fs::path file = sourceImage();
  SheetDocument document;  // Letter
  // The frame leaves a margin of 36 points on each side: 36 + 540 + 36 = 612 and 36 + 720 + 36 =
  // 792.
  document.images.emplace_back(UUID(), file, platform::Rect{36, 36, 540, 720});
  SheetRenderer renderer(std::make_shared<SourceImageCache>(1600));
  std::vector<std::pair<std::string, double>> reports;
  const fs::path path = testsupport::temporaryHome() / "VLN sheet.tif";
  const auto outcome = saveSheetFile(renderer, document, NegativeFileFormat::tiff16, path, std::nullopt,
                                     [&](const std::string& text, double f) { reports.emplace_back(text, f); });
  ASSERT_EQ(outcome, SheetSaveOutcome::written);
  const auto header = platform::readImageHeader(path);
  // 612 points are 8.5 inches, and 8.5 × 720 = 6120 pixels; likewise 792 points give 7920.
  EXPECT_EQ(header.pixelWidth, 6120);
  EXPECT_EQ(header.pixelHeight, 7920);
  EXPECT_EQ(header.dpiX.value_or(0), 720);
  EXPECT_EQ(platform::readImageRaster(path).bitsPerSample, 16);
  // At least three reports are needed, so that one or more from the rendering precede the two
  // fixed ones. Rendering stays within 0.95, writing is announced at 0.96, and 1.0 comes last.
  ASSERT_GE(reports.size(), 3u);
  for (std::size_t i = 0; i + 2 < reports.size(); ++i) EXPECT_LE(reports[i].second, 0.95) << reports[i].first;
  EXPECT_EQ(reports[reports.size() - 2], (std::pair<std::string, double>{"Writing file…", 0.96}));
  EXPECT_EQ(reports.back(), (std::pair<std::string, double>{"Done", 1.0}));
}

TEST(SheetSaving, FormatsCancelsAndUnwritablePlaces) {
  const fs::path file = sourceImage();
  SheetRenderer renderer(std::make_shared<SourceImageCache>(1600));
  const fs::path folder = testsupport::temporaryHome() / "out";
  fs::create_directories(folder);

  // A 16-bit layout saved as 8-bit TIFF or PNG is rendered at 8 bits. Both
  // files are as readable as the umask lets new files be.
  const mode_t umask = ::umask(027);
  for (const auto format : {NegativeFileFormat::tiff8, NegativeFileFormat::png8}) {
    const fs::path path = folder / (format == NegativeFileFormat::png8 ? "sheet.png" : "sheet8.tif");
    ASSERT_EQ(saveSheetFile(renderer, smallSheet(file), format, path, std::nullopt, {}), SheetSaveOutcome::written);
    EXPECT_EQ(platform::readImageRaster(path).bitsPerSample, 8);
    // 72 points at 720 ppi.
    EXPECT_EQ(platform::readImageHeader(path).pixelWidth, 720);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << path;
  }
  ::umask(umask);
  // The names present after the good saves. Later listings must match this exactly, which would
  // also reveal a temporary file left behind under another name.
  const auto before = filesIn(folder);

  // A cancel while the file is being written leaves no file, nor a half one,
  // and keeps what was there.
  for (const auto format : {NegativeFileFormat::tiff16, NegativeFileFormat::png8}) {
    const fs::path fresh = folder / "cancelled.tif";
    const fs::path existing = folder / (format == NegativeFileFormat::png8 ? "sheet.png" : "sheet8.tif");
    const auto existingSize = fs::file_size(existing);
    // Each format is cancelled once on a new path and once over an existing file, since a cancel
    // must neither create the one nor damage the other.
    for (const auto& path : {fresh, existing}) {
      // Each save gets its own token, so that the cancel of one cannot stop the next before it
      // starts.
      auto token = std::make_shared<RenderCancellation>();
      const auto outcome = withPublishedToken(token, [&] {
        return saveSheetFile(renderer, smallSheet(file), format, path, std::nullopt,
                             [&](const std::string& text, double) {
                               // This text is reported after rendering has finished, so the cancel
                               // lands in the writing stage and not in the render.
                               if (text == "Writing file…") token->cancel();
                             });
      });
      EXPECT_EQ(outcome, SheetSaveOutcome::cancelled) << path;
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(existing), existingSize);
    EXPECT_EQ(filesIn(folder), before);
  }

  // A folder that is not there.
  EXPECT_EQ(saveSheetFile(renderer, smallSheet(file), NegativeFileFormat::tiff16, folder / "missing" / "s.tif",
                          std::nullopt, {}),
            SheetSaveOutcome::failed);
  // The missing folder is not created on the caller's behalf; the final listing would show it.
  EXPECT_EQ(saveSheetFile(renderer, smallSheet(file), NegativeFileFormat::png8, folder / "missing" / "s.png",
                          std::nullopt, {}),
            SheetSaveOutcome::failed);
  // An empty sheet renders nothing.
  SheetDocument empty;
  // Paper of zero size has no pixels to render, so the save fails and must leave no "e.tif" in the
  // folder.
  empty.layout.paperSize = {0, 0};
  EXPECT_EQ(saveSheetFile(renderer, empty, NegativeFileFormat::tiff16, folder / "e.tif", std::nullopt, {}),
            SheetSaveOutcome::failed);
  EXPECT_EQ(filesIn(folder), before);
}
