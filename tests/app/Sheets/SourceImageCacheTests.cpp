/*
 * Exercises SourceImageCache with small image files whose pixels, resolution and dates are known.
 * The helpers build a bitmap in memory, write it below a temporary home and hand back the path,
 * which a test then gives to entry(), headerInfo() or preload(). entry() goes by the file on disk,
 * while cachedEntry() answers from what is already held, and several tests rest on that
 * difference. Completions arrive through the main queue, so a test has to run that queue before it
 * looks at their results.
 */
#include "VelinorApp/Sheets/SourceImageCache.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageLimits.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

using namespace app;
namespace fs = std::filesystem;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

fs::path imageFixture(const char* name) { return testsupport::fixturesDir() / "image" / name; }

// Straight RGBA8 pixels from a function of (x, y), rows from the top.
Bitmap rgba8(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = PixelFormat::rgba8;
  // Straight alpha keeps the colour stored under a transparent pixel, which the transparency test
  // needs.
  b.premultiplied = false;
  // Four bytes a pixel, so 4 x 3 takes 48. The loop below writes in place through row(), so the
  // storage has to exist first.
  b.data.resize(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto p = pixel(x, y);
      std::copy(p.begin(), p.end(), b.row(y) + 4 * x);
    }
  return b;
}

fs::path write(const Bitmap& bitmap, const std::string& name, platform::ImageFileType type,
               std::optional<double> dpi = std::nullopt) {
  const fs::path path = testsupport::temporaryHome() / name;
  platform::ImageWriteOptions options;
  options.type = type;
  options.dpi = dpi;
  platform::writeImageFile(bitmap, path, options);
  return path;
}

// Red grows by 40 a column and blue by 50 a row, wrapping past 255: at x = 7 red is 280 - 256 =
// 24. The callers look at sizes, colour model and caching, not at these values, so the wrap does
// not matter.
fs::path plainTIFF(const std::string& name, int width = 4, int height = 3) {
  return write(rgba8(width, height, [](int x, int y) { return std::array<std::uint8_t, 4>{
                                                           static_cast<std::uint8_t>(40 * x), 90,
                                                           static_cast<std::uint8_t>(50 * y), 255}; }),
               name, platform::ImageFileType::tiff);
}

// Sets access and modification time alike, to the nanosecond, so that staleness does not depend on
// when the test ran. A failed ASSERT here marks the test as failed but returns from this helper
// alone; the test itself goes on.
void setModificationTime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Alpha is left out, so a test that cares about opacity has to read component 3 itself. The entry
// must hold a preview.
std::array<std::uint32_t, 3> previewRGB(const SourceImageCache::Entry& e, int x, int y) {
  return {e.nsImage->component(x, y, 0), e.nsImage->component(x, y, 1), e.nsImage->component(x, y, 2)};
}

}  // namespace

TEST(SourceImageCache, OrientationSwapsTheReportedSize) {
  SourceImageCache cache(1600);
  const auto rotated = cache.entry(imageFixture("orientation6.jpg"));
  ASSERT_TRUE(rotated);
  // 2 x 3 is the upright size. The reported size, the preview and the full image must all agree on
  // it, or a layout made from one would not fit the pixels of another.
  EXPECT_EQ(rotated->pixelSize, (Size{2, 3}));
  EXPECT_EQ(rotated->nsImage->width, 2);
  EXPECT_EQ(rotated->nsImage->height, 3);
  EXPECT_EQ(rotated->full.extent().width, 2);
  EXPECT_EQ(rotated->full.extent().height, 3);
  const auto plain = cache.entry(plainTIFF("plain.tif"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixelSize, (Size{4, 3}));
  EXPECT_EQ(plain->colorModel, "RGB");
  EXPECT_TRUE(plain->stamp);
}

TEST(SourceImageCache, PreviewIsLimitedAndSharedByCopies) {
  // The limit applies to the longer side: 64 x 32 is scaled by 16 / 64, which gives 16 x 8. The
  // reported size and the full image stay at 64.
  SourceImageCache cache(16);
  const fs::path big = plainTIFF("big.tif", 64, 32);
  const auto e = cache.entry(big);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->pixelSize, (Size{64, 32}));
  EXPECT_EQ(e->nsImage->width, 16);
  EXPECT_EQ(e->nsImage->height, 8);
  EXPECT_EQ(e->preview.extent().width, 16);
  EXPECT_EQ(e->full.extent().width, 64);
  EXPECT_EQ(cache.cachedEntry(big)->nsImage, e->nsImage);
}

TEST(SourceImageCache, TransparencyIsMadeOpaqueByFormat) {
  // Left half opaque red, right half transparent with a blue colour stored.
  const auto pixels = [](int x, int) {
    return x < 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 0};
  };
  SourceImageCache cache(1600);
  const auto png = cache.entry(write(rgba8(4, 2, pixels), "alpha.png", platform::ImageFileType::png));
  ASSERT_TRUE(png);
  EXPECT_EQ(previewRGB(*png, 0, 0), (std::array<std::uint32_t, 3>{255, 0, 0}));
  // The clear PNG pixel comes out white: its stored blue is covered by a white ground.
  EXPECT_EQ(previewRGB(*png, 3, 1), (std::array<std::uint32_t, 3>{255, 255, 255}));

  Bitmap deep = rgba8(4, 2, pixels);
  Bitmap wide;
  wide.width = 4;
  wide.height = 2;
  wide.format = PixelFormat::rgba16;
  wide.premultiplied = false;
  // Four channels of two bytes make eight bytes a pixel, 64 in all. The 32 bytes of deep fill them
  // exactly, the last one landing at 62 and 63.
  wide.data.resize(4 * 2 * 8);
  for (std::size_t i = 0; i < deep.data.size(); ++i) {
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 0 stays 0. As
    // the halves are equal, their order in memory makes no difference.
    const std::uint16_t v = static_cast<std::uint16_t>(deep.data[i] * 257);
    wide.data[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    wide.data[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  const auto tiff = cache.entry(write(wide, "alpha16.tif", platform::ImageFileType::tiff));
  ASSERT_TRUE(tiff);
  EXPECT_EQ(previewRGB(*tiff, 0, 0), (std::array<std::uint32_t, 3>{255, 0, 0}));
  // The same clear pixel in a TIFF keeps its stored blue: alpha is dropped here, not blended with
  // white.
  EXPECT_EQ(previewRGB(*tiff, 3, 1), (std::array<std::uint32_t, 3>{0, 0, 255}));
  // The full image is rendered too, since the preview alone would not show that it follows the
  // same rule. Component 2 is blue and 3 is alpha, which was 0 in the file and must now be 255.
  const Bitmap full = platform::ImageContext(platform::WorkingSpace::sRGB).render(tiff->full, PixelFormat::rgba8);
  EXPECT_EQ(full.component(3, 1, 2), 255u);
  EXPECT_EQ(full.component(3, 1, 3), 255u);

  const auto psd = cache.entry(imageFixture("plain.psd"));
  ASSERT_TRUE(psd);
  EXPECT_EQ(psd->pixelSize, (Size{3, 2}));
}

TEST(SourceImageCache, ResolutionCountsOnlyWithinItsRange) {
  const Bitmap b = rgba8(2, 2, [](int, int) { return std::array<std::uint8_t, 4>{9, 9, 9, 255}; });
  // A resolution outside the accepted range, or none at all, leaves sourceDPI empty while the rest
  // of the header is still reported. A missing file, checked last, gives no header at all.
  EXPECT_EQ(SourceImageCache::headerInfo(write(b, "300.tif", platform::ImageFileType::tiff, 300))->sourceDPI,
            (Size{300, 300}));
  EXPECT_FALSE(SourceImageCache::headerInfo(write(b, "huge.tif", platform::ImageFileType::tiff, 30000))->sourceDPI);
  EXPECT_FALSE(SourceImageCache::headerInfo(write(b, "none.tif", platform::ImageFileType::tiff))->sourceDPI);
  EXPECT_FALSE(SourceImageCache::headerInfo(write(b, "zero.tif", platform::ImageFileType::tiff, 0))->sourceDPI);
  EXPECT_FALSE(SourceImageCache::headerInfo(testsupport::temporaryHome() / "missing.tif"));
}

TEST(SourceImageCache, BrokenAndOversizedImagesGiveNoEntry) {
  const fs::path good = plainTIFF("good.tif", 40, 40);
  const fs::path truncated = testsupport::temporaryHome() / "truncated.tif";
  {
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The unnamed stream is closed at the end of this statement, so the shortened file is complete
    // on disk before the cache opens it.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  const fs::path text = testsupport::temporaryHome() / "notes.tif";
  std::ofstream(text) << "not an image";
  SourceImageCache cache(1600);
  EXPECT_FALSE(cache.entry(truncated));
  EXPECT_FALSE(cache.entry(text));
  // The limit is shared by the whole process, so it must be put back below or later tests would
  // fail on ordinary images. The checks in between are EXPECT, which carry on after a failure and
  // so still reach that line. 40 x 40 is 1600 pixels, well over 100.
  platform::ImageLimits::setMaximumPixelCount(100);
  EXPECT_FALSE(cache.entry(good));
  EXPECT_FALSE(SourceImageCache::headerInfo(good));
  platform::ImageLimits::setMaximumPixelCount(platform::ImageLimits::defaultMaximumPixelCount);
  // The earlier refusal must not be remembered: the same file loads once the limit allows it.
  EXPECT_TRUE(cache.entry(good));
}

TEST(SourceImageCache, TouchedAndDeletedFilesAreStale) {
  const fs::path touched = plainTIFF("touched.tif"), same = plainTIFF("same.tif"), gone = plainTIFF("gone.tif");
  // A fixed date with a nanosecond part lets the next step move one file by the smallest amount.
  for (const fs::path& p : {touched, same, gone}) setModificationTime(p, 1700000000, 500);
  SourceImageCache cache(1600);
  for (const fs::path& p : {touched, same, gone}) ASSERT_TRUE(cache.entry(p));
  EXPECT_TRUE(cache.staleURLs({touched, same, gone}).empty());

  setModificationTime(touched, 1700000000, 501);  // one nanosecond later
  {
    // New content of the same size with the old date restored: not noticed.
    std::fstream f(same, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites the last byte in place. Opening for both reading and writing does not truncate,
    // so the size stays the same.
    f.seekp(-1, std::ios::end);
    f.put('\x7f');
  }
  // This has to follow the end of the stream's scope, since the write made on closing would renew
  // the date.
  setModificationTime(same, 1700000000, 500);
  fs::remove(gone);
  const fs::path never = testsupport::temporaryHome() / "never-cached.tif";
  // The answer keeps the order of the question. The path that was not cached is left out, though
  // its file is missing as well, and so is the one whose size and date still match.
  EXPECT_EQ(cache.staleURLs({gone, never, same, touched}), (std::vector<fs::path>{gone, touched}));

  EXPECT_FALSE(cache.entry(gone));  // the render fails instead of using the old pixels
  // A failed entry() does not throw out what was held before.
  EXPECT_TRUE(cache.cachedEntry(gone));
  const auto fresh = cache.entry(touched);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->stamp->modified.time_since_epoch(), std::chrono::seconds(1700000000) + std::chrono::nanoseconds(501));
  EXPECT_TRUE(cache.staleURLs({touched}).empty());
}

TEST(SourceImageCache, PreloadCompletesOnTheMainQueue) {
  SourceImageCache cache(1600);
  bool called = false;
  cache.preload({}, [&](const SourceImageCache::Entries& entries) {
    EXPECT_TRUE(platform::mainQueue().isCurrent());
    EXPECT_TRUE(entries.empty());
    called = true;
  });
  // Even with nothing to load, the completion waits for the main queue and is not called from
  // inside preload().
  EXPECT_FALSE(called);
  EXPECT_TRUE(platform::runMainQueueUntil([&] { return called; }));

  const fs::path a = plainTIFF("a.tif"), b = plainTIFF("b.tif");
  const fs::path missing = testsupport::temporaryHome() / "missing.tif";
  SourceImageCache::Entries got;
  called = false;
  // Four paths give two entries: the missing file is skipped and the repeated one counts once.
  cache.preload({a, missing, b, a}, [&](const SourceImageCache::Entries& entries) {
    got = entries;
    called = true;
  });
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return called; }));
  EXPECT_EQ(got.size(), 2u);
  EXPECT_TRUE(got.count(a) && got.count(b));
  EXPECT_TRUE(cache.cachedEntry(b));

  called = false;
  cache.reload({a}, [&](const SourceImageCache::Entries& entries) {
    got = entries;
    called = true;
  });
  // reload() drops the old entry at once, before the main queue has run, so nobody can pick up
  // outdated pixels while the file is read again.
  EXPECT_FALSE(cache.cachedEntry(a));
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return called; }));
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(cache.cachedEntry(a));
}

TEST(SourceImageCache, NoCompletionAfterTheCacheIsGone) {
  // Declared outside the inner scope because the completion refers to it and might run after the
  // cache is destroyed.
  bool called = false;
  {
    SourceImageCache cache(1600);
    cache.preload({plainTIFF("a.tif")}, [&](const SourceImageCache::Entries&) { called = true; });
  }
  // The condition is never met, so the queue runs for the full 300 ms and a late completion has
  // time to show itself.
  platform::runMainQueueUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(called);
}

// Past either bound (whole previews by count, or by their pixels' bytes) the
// least recently used keep their facts and a small copy of the same colour;
// asked for again they are decoded whole, and another gives way.
TEST(SourceImageCache, PastItsBoundsTheLeastRecentlyUsedAreReducedAndDecodedAgain) {
  // 480,000 bytes for one whole preview.
  const std::size_t previewBytes = 400 * 300 * 4;
  // Each row lets one bound bite and keeps the other out of reach. In the second, two previews
  // take 960,000 of 961,000 bytes and a third does not fit. The spare 1000 could not hold a
  // reduced copy, 76,800 bytes at four a pixel, so those are expected not to count.
  const struct {
    std::size_t entries, bytes;
  } bounds[] = {{2, std::size_t{1} << 30}, {300, 2 * previewBytes + 1000}};
  int round = 0;
  for (const auto& bound : bounds) {
    SCOPED_TRACE(bound.entries);
    SourceImageCache cache(1600, bound.entries, bound.bytes);
    std::vector<fs::path> files;
    for (const char* name : {"a", "b", "c"})
      files.push_back(write(rgba8(400, 300, [](int, int) { return std::array<std::uint8_t, 4>{10, 200, 30, 255}; }),
                            std::string(name) + std::to_string(round) + ".tif", platform::ImageFileType::tiff, 300));
    // The round number is part of the file names, a0.tif and then a1.tif, which gives each bound
    // its own files.
    ++round;
    const fs::path a = files[0], b = files[1], c = files[2];
    ASSERT_TRUE(cache.entry(a));
    ASSERT_TRUE(cache.entry(b));
    ASSERT_TRUE(cache.cachedEntry(a));  // a is now the most recent
    ASSERT_TRUE(cache.entry(c));
    // Looking through cachedEntry() counts as a use, so calling this changes which file is the
    // oldest. The order of the checks below is part of the test.
    auto whole = [&](const fs::path& url) {
      const auto e = cache.cachedEntry(url);
      return e && !e->previewReduced && e->nsImage && e->nsImage->width == 400;
    };
    EXPECT_TRUE(whole(a));
    EXPECT_TRUE(whole(c));
    const auto small = cache.cachedEntry(b);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->previewReduced);
    EXPECT_EQ(small->pixelSize.width, 400);
    EXPECT_EQ(small->pixelSize.height, 300);
    ASSERT_TRUE(small->sourceDPI);
    EXPECT_EQ(small->sourceDPI->width, 300);
    ASSERT_TRUE(small->nsImage);
    // The longer side shrinks to 160, a factor of 0.4, and 300 becomes 120.
    EXPECT_EQ(small->nsImage->width, 160);
    EXPECT_EQ(small->nsImage->height, 120);
    EXPECT_EQ(previewRGB(*small, 80, 60), (std::array<std::uint32_t, 3>{10, 200, 30}));
    EXPECT_EQ(small->preview.extent().width, 160);

    const auto again = cache.entry(b);  // decodes again, whole
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->previewReduced);
    EXPECT_EQ(again->nsImage->width, 400);
    EXPECT_TRUE(whole(b));
    // The uses since c was loaded were a, c, b and b again, so a was the oldest when b came back
    // whole.
    EXPECT_FALSE(whole(a));  // the least recently used since
    bool called = false;
    cache.preload({a}, [&](const SourceImageCache::Entries& got) {
      // Set before the assertion, which leaves this lambda on failure; otherwise the wait below
      // would not see that the completion had run.
      called = true;
      ASSERT_TRUE(got.contains(a));
      EXPECT_FALSE(got.at(a).previewReduced);
    });
    ASSERT_TRUE(platform::runMainQueueUntil([&] { return called; }));
    EXPECT_TRUE(whole(a));
  }
}

// Neutral means that the channels of a pixel differ by at most 3. Most pixels here are (v + 3, v,
// v + 1), a spread of exactly 3, and the one at (5, 6), where v is 150, decides: (153, 150, 150)
// passes, (154, 150, 150) and (150, 146, 150) do not. One such pixel in 64 is enough to refuse the
// image.
TEST(SourceImageCache, NeutralWithinThreeLevels) {
  auto gray = [](int dr, int dg) {
    return rgba8(8, 8, [=](int x, int y) {
      const int v = 100 + 10 * x;
      if (x == 5 && y == 6)
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(v + dr), static_cast<std::uint8_t>(v + dg),
                                           static_cast<std::uint8_t>(v), 255};
      return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(v + 3), static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v + 1), 255};
    });
  };
  EXPECT_TRUE(SourceImageCache::isNeutral(gray(3, 0)));
  EXPECT_FALSE(SourceImageCache::isNeutral(gray(4, 0)));
  EXPECT_FALSE(SourceImageCache::isNeutral(gray(0, -4)));
  SourceImageCache cache(1600);
  // PNG is lossless, so the levels reach the cache unchanged and the limit can be tested just as
  // closely through a file.
  EXPECT_TRUE(cache.entry(write(gray(3, 0), "neutral.png", platform::ImageFileType::png))->isNeutral);
  EXPECT_FALSE(cache.entry(write(gray(0, 4), "tinted.png", platform::ImageFileType::png))->isNeutral);
}
