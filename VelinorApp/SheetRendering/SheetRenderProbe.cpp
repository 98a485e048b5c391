/*
 * Measures whether a rendered sheet came out black or blank in places, and tracks the memory used
 * while rendering. A row sampler takes strips as they pass, reduces chosen rows to a few
 * linear-light values and counts black rows over the full width and flat rows within the image
 * area; whole bitmaps and rasterised PDF pages go through the same sampler as one strip. Results
 * are read after the last strip. The memory peak is a process-wide atomic that a render resets at
 * its start and each memory line may raise.
 */
#include "VelinorApp/SheetRendering/SheetRenderProbe.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/image/ImageReader.hpp"

namespace app {

using platform::Bitmap;
using platform::PixelFormat;

namespace {

// Bounds the work and the fixed buffers of a row, whatever the raster's width.
constexpr int maximumSamples = 64;

// Gray Gamma 2.2 or sRGB encoded value to linear light.
const std::array<float, 65536>& gammaToLinear16() {
  // Computed once, on first use, because a power function for every sampled pixel would be slow.
  // Initialisation of a local static is thread-safe, so several renders may arrive here together.
  static const auto table = [] {
    std::array<float, 65536> t{};
    for (int i = 0; i < 65536; ++i) t[i] = static_cast<float>(std::pow(i / 65535.0, 2.2));
    return t;
  }();
  return table;
}

float srgbToLinear(double v) { return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)); }

// Gray formats go through the 2.2 table; anything else is taken as sRGB and reduced to luminance
// with the Rec. 709 weights. An alpha channel is ignored.
float linearValue(const Bitmap& b, const std::uint8_t* row, int x) {
  switch (b.format) {
    // Multiplying by 257 spreads 8 bits over 16 exactly: 0 stays 0 and 255 becomes 65535, so both
    // depths share one table.
    case PixelFormat::gray8: return gammaToLinear16()[row[x] * 257];
    case PixelFormat::gray16: return gammaToLinear16()[reinterpret_cast<const std::uint16_t*>(row)[x]];
    default: {
      const int channels = platform::channelCount(b.format);
      // Component width is derived from the pixel size: 8 bytes over 4 channels makes 2 bytes
      // each.
      const bool wide = platform::bytesPerPixel(b.format) / channels == 2;
      auto component = [&](int c) {
        return wide ? reinterpret_cast<const std::uint16_t*>(row)[x * channels + c] / 65535.0 : row[x * channels + c] / 255.0;
      };
      if (channels < 3) return srgbToLinear(component(0));
      return 0.2126f * srgbToLinear(component(0)) + 0.7152f * srgbToLinear(component(1)) + 0.0722f * srgbToLinear(component(2));
    }
  }
}

// The row between x and x + n reduced to at most 64 averaged 8-bit values.
int reduceRow(const Bitmap& strip, int y, int x, int n, std::array<std::uint8_t, maximumSamples>& out) {
  // A row narrower than 64 pixels gets one bin per pixel, so no bin is empty. Values past the
  // returned count are left over from earlier rows and must not be read.
  const int bins = std::min(n, maximumSamples);
  const std::uint8_t* row = strip.row(y);
  for (int i = 0; i < bins; ++i) {
    // Bin edges are scaled integers, so the bins cover the row without gaps or overlap. For 100
    // pixels in 64 bins, bin 0 takes pixel 0 and bin 1 takes pixels 1 and 2. The product is formed
    // in 64 bits to keep wide rows from overflowing.
    const int from = x + static_cast<int>(static_cast<long long>(i) * n / bins);
    const int to = x + static_cast<int>(static_cast<long long>(i + 1) * n / bins);
    double sum = 0;
    for (int px = from; px < to; ++px) sum += linearValue(strip, row, px);
    out[i] = static_cast<std::uint8_t>(std::clamp(std::lround(sum / std::max(1, to - from) * 255.0), 0L, 255L));
  }
  return bins;
}

// A local static, so the counter exists before its first use from any other code.
std::atomic<std::int64_t>& peak() {
  static std::atomic<std::int64_t> value{0};
  return value;
}

// Output longer than 127 characters is cut, so labels of unknown length are joined outside the
// pattern.
std::string format(const char* pattern, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

}  // namespace

// The step is a whole number of rows and at least 1: 6600 rows with 240 samples gives 27, which
// samples 245 rows. A sample count of 0 or less samples just row 0.
SheetRowSampler::SheetRowSampler(int width, int height, int sampleCount, std::optional<platform::Rect> area)
    : width_(width), height_(height), step_(sampleCount > 0 ? std::max(1, height / sampleCount) : std::max(1, height)) {
  if (!area || width <= 0 || height <= 0) return;
  // The area is clipped to the raster first, so the column and row indices derived from it stay
  // inside the strips.
  const platform::Rect r = area->standardized().intersection({0, 0, double(width), double(height)});
  if (r.isEmpty() || r.height < 2 || r.width < 2) return;
  areaX_ = static_cast<int>(std::floor(r.minX()));
  areaWidth_ = std::min(static_cast<int>(r.width), width - areaX_);
  areaTop_ = static_cast<int>(std::floor(r.minY()));
  areaBottom_ = static_cast<int>(std::floor(r.maxY()));
  if (areaTop_ >= areaBottom_ || areaWidth_ < 1) return;
  areaStep_ = std::max(1, sampleCount > 0 ? (areaBottom_ - areaTop_) / sampleCount : areaBottom_ - areaTop_);
  // Set last, after the early returns, so an area too small to measure leaves flat-row sampling
  // off.
  hasArea_ = true;
}

// Takes one strip whose first row is firstRow of the full raster. Strips must come from top to
// bottom for the first and last rows to be right, and a strip of another width is ignored.
void SheetRowSampler::add(const Bitmap& strip, int firstRow) {
  if (width_ <= 0 || strip.width != width_) return;
  std::array<std::uint8_t, maximumSamples> values{};
  const int end = std::min(height_, firstRow + strip.height);
  // Rounds firstRow up to the next multiple of the step, so the sampled rows do not depend on how
  // the raster is cut into strips. With step 27, a strip starting at row 100 begins at row 108.
  for (int y = ((firstRow + step_ - 1) / step_) * step_; y < end; y += step_) {
    const int bins = reduceRow(strip, y - firstRow, 0, width_, values);
    ++sampled_;
    lastSampled_ = y;
    // A value is 0 when its bin averages below about 0.2% linear light, so faint noise still
    // counts as black, while one brighter bin clears the row.
    if (std::all_of(values.begin(), values.begin() + bins, [](std::uint8_t v) { return v == 0; })) {
      ++black_;
      last_ = y;
      if (!first_) first_ = y;
    }
  }
  if (!hasArea_) return;
  const int from = std::max(firstRow, areaTop_);
  const int to = std::min(end, areaBottom_);
  // The same rounding, counted from the top of the area: with the area at row 50 and step 20, a
  // strip starting at row 100 begins at row 110.
  for (int y = areaTop_ + ((std::max(0, from - areaTop_) + areaStep_ - 1) / areaStep_) * areaStep_; y < to; y += areaStep_) {
    const int bins = reduceRow(strip, y - firstRow, areaX_, areaWidth_, values);
    const auto [low, high] = std::minmax_element(values.begin(), values.begin() + bins);
    // A spread of 1 is allowed for rounding. The row number is kept so that rows can later be
    // matched against the expected ones.
    areaRows_.emplace_back(y, *high - *low <= 1);
  }
}

SheetRenderProbe SheetRowSampler::probe() const {
  SheetRenderProbe probe;
  probe.height = height_;
  // With no sampled row the fraction stays 0 and the row numbers stay empty, which also avoids a
  // division by zero.
  if (sampled_ == 0) return probe;
  probe.blackRowFraction = static_cast<double>(black_) / sampled_;
  probe.firstBlackRow = first_;
  probe.lastBlackRow = last_;
  probe.lastSampledRow = lastSampled_;
  return probe;
}

double SheetRowSampler::flatRowFraction() const {
  const auto flat = std::count_if(areaRows_.begin(), areaRows_.end(), [](const auto& row) { return row.second; });
  return areaRows_.empty() ? 0.0 : static_cast<double>(flat) / static_cast<double>(areaRows_.size());
}

// Rows outside `expected` or false in it leave both the numerator and the denominator, so the
// result is the share of failed rows among those that should show content.
double SheetRowSampler::flatRowFraction(const std::vector<bool>& expected) const {
  int sampled = 0, flat = 0;
  for (const auto& [y, isFlat] : areaRows_) {
    if (static_cast<std::size_t>(y) >= expected.size() || !expected[static_cast<std::size_t>(y)]) continue;
    ++sampled;
    if (isFlat) ++flat;
  }
  return sampled ? static_cast<double>(flat) / sampled : 0.0;
}

// Marks rows frame by frame and never unmarks one, so a row shared by several frames counts if any
// of them expects content there.
std::vector<bool> expectedContentRows(int height, const std::vector<ExpectedFrame>& frames,
                                      const platform::Bitmap* reference) {
  std::vector<bool> rows(static_cast<std::size_t>(std::max(0, height)), false);
  // The size check keeps reduceRow from reading past the end of a bitmap whose data is shorter
  // than its dimensions claim.
  const bool haveReference = reference && reference->width > 0 && reference->height > 0 && height > 0 &&
                             reference->data.size() >= reference->bytesPerRow() * static_cast<std::size_t>(reference->height);
  // Reference rows per raster row: a 550-row reference for 6600 rows gives 1/12.
  const double r = haveReference ? static_cast<double>(reference->height) / height : 0;
  std::array<std::uint8_t, maximumSamples> values{};
  for (const auto& frame : frames) {
    const platform::Rect f = frame.pixels.standardized();
    const int top = std::clamp(static_cast<int>(std::floor(f.minY())), 0, height);
    const int bottom = std::clamp(static_cast<int>(std::ceil(f.maxY())), 0, height);
    if (!frame.rendered || !haveReference) {
      for (int y = top; y < bottom; ++y) rows[y] = true;
      continue;
    }
    // Whole reference pixels only: an edge pixel shares its value with the paper.
    const int x0 = std::clamp(static_cast<int>(std::ceil(f.minX() * r)), 0, reference->width - 1);
    // At least one column remains even for a frame narrower than a reference pixel, so reduceRow
    // has something to average.
    const int x1 = std::clamp(static_cast<int>(std::floor(f.maxX() * r)), x0 + 1, reference->width);
    const int r0 = std::clamp(static_cast<int>(std::floor(f.minY() * r)), 0, reference->height);
    const int r1 = std::clamp(static_cast<int>(std::ceil(f.maxY() * r)), r0, reference->height);
    std::vector<bool> varies(static_cast<std::size_t>(r1 - r0));
    for (int ry = r0; ry < r1; ++ry) {
      const int bins = reduceRow(*reference, ry, x0, x1 - x0, values);
      const auto [low, high] = std::minmax_element(values.begin(), values.begin() + bins);
      // The opposite of the sampler's flatness test, with the same tolerance.
      varies[ry - r0] = *high - *low > 1;
    }
    // Rows beyond the frame count as varying, so the frame's own first and last rows are not
    // rejected for lacking a neighbour.
    auto at = [&](int ry) { return ry < r0 || ry >= r1 || varies[ry - r0]; };
    for (int y = top; y < bottom; ++y) {
      // The centre of the raster row picks its reference row: at 1/12, row 30 maps to 30.5 / 12 =
      // 2.54, so row 2. The limit keeps rounding at the bottom inside the frame.
      const int ry = std::min(r1 - 1, static_cast<int>((y + 0.5) * r));
      // Both neighbours must vary too, which drops rows next to a white band, where the small
      // render blends the edge.
      if (ry >= r0 && at(ry) && at(ry - 1) && at(ry + 1)) rows[y] = true;
    }
  }
  return rows;
}

SheetRenderProbe SheetRenderProbe::scan(const Bitmap& image, int sampleCount) {
  SheetRowSampler sampler(image.width, image.height, sampleCount);
  if (image.width > 0 && image.height > 0 && image.data.size() >= image.bytesPerRow() * static_cast<std::size_t>(image.height))
    sampler.add(image, 0);
  return sampler.probe();
}

// Sampling can stop short of the end: with 6600 rows and step 27 the last sampled row is 6588, so
// black there is accepted in place of row 6598.
bool SheetRenderProbe::reachesBottomEdge() const {
  const int bottom = std::min(height - 2, lastSampledRow.value_or(height - 2));
  return lastBlackRow && *lastBlackRow >= bottom;
}

std::string SheetRenderProbe::description() const {
  if (!isPartlyBlack()) return format("black %.1f%% — clean", 100 * blackRowFraction);
  const std::string first = firstBlackRow ? std::to_string(*firstBlackRow) : "?";
  const std::string last = lastBlackRow ? std::to_string(*lastBlackRow) : "?";
  const std::string suffix = reachesBottomEdge() ? " — reaches the bottom edge (truncated render)" : "";
  return format("BLACK %.1f%% of rows, ", 100 * blackRowFraction) + "from row " + first + " to " + last + " of " +
         std::to_string(height) + suffix;
}

// Writes the data to a temporary folder, lets pdftoppm rasterise page 1 and scans the resulting
// PNG. A failed write, a non-zero exit status or an exception gives no result, so callers can tell
// a failed probe from a page without black.
std::optional<SheetRenderProbe> SheetRenderProbe::probeFirstPDFPage(const std::vector<std::uint8_t>& pdf, int pixelWidth) {
  namespace fs = std::filesystem;
  if (pdf.empty() || pixelWidth <= 0) return std::nullopt;
  // Declared outside the try so that the folder is still held while the rasteriser runs and its
  // output is read.
  platform::LockedTemporaryFolder made;
  try {
    made = platform::LockedTemporaryFolder::make(folderPrefix);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const fs::path folder = made.path();
  {
    // The inner block closes the stream, so its buffered bytes are written out before the other
    // process opens the file.
    std::ofstream out(folder / "page.pdf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    if (!out) return std::nullopt;
  }
  platform::ProcessRequest request;
  request.executable = "/usr/bin/pdftoppm";
  // Page 1 only, gray on white, pixelWidth wide with its aspect kept.
  request.arguments = {"-f", "1", "-l", "1", "-singlefile", "-gray", "-png", "-scale-to-x", std::to_string(pixelWidth),
                       "-scale-to-y", "-1", (folder / "page.pdf").string(), (folder / "page").string()};
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.timeout = std::chrono::seconds(60);
  try {
    if (platform::runProcess(request).exitStatus != 0) return std::nullopt;
    const platform::ImageRaster raster = platform::readImageRaster(folder / "page.png");
    Bitmap page;
    page.width = raster.width;
    page.height = raster.height;
    page.format = raster.bitsPerSample == 16 ? PixelFormat::gray16 : PixelFormat::gray8;
    page.colorSpace = platform::BitmapColorSpace::grayGamma22;
    page.data.resize(page.bytesPerRow() * static_cast<std::size_t>(page.height));
    const int bytes = raster.bitsPerSample / 8;
    // Copies the first channel of each pixel, which turns a raster with extra channels into the
    // packed gray layout the sampler expects.
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        std::copy_n(raster.data.data() + (static_cast<std::size_t>(y) * raster.width + x) * raster.channels * bytes, bytes,
                    page.row(y) + static_cast<std::size_t>(x) * bytes);
    // As many samples as rows gives a step of 1.
    return scan(page, page.height);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Feeds the whole image as one strip. A bitmap with too little data is not sampled and gives 0.
double flatRowFraction(const Bitmap& image, int sampleCount, const platform::Rect& rect) {
  SheetRowSampler sampler(image.width, image.height, sampleCount, rect);
  if (image.width > 0 && image.height > 0 && image.data.size() >= image.bytesPerRow() * static_cast<std::size_t>(image.height))
    sampler.add(image, 0);
  return sampler.flatRowFraction();
}

// Joins the frames in points, then scales and flips them, since document y runs up and raster rows
// run down. At 300 ppi on 3300 rows, frames spanning y 72 to 720 give a top row of 3300 - 3000 =
// 300 and a height of 2700.
std::optional<platform::Rect> imageArea(const SheetDocument& document, int rasterHeight, double ppi) {
  if (document.images.empty()) return std::nullopt;
  platform::Rect area = document.images.front().frame.standardized();
  for (const auto& image : document.images) {
    const platform::Rect f = image.frame.standardized();
    const double minX = std::min(area.minX(), f.minX()), minY = std::min(area.minY(), f.minY());
    const double maxX = std::max(area.maxX(), f.maxX()), maxY = std::max(area.maxY(), f.maxY());
    area = {minX, minY, maxX - minX, maxY - minY};
  }
  const double s = ppi / 72.0;
  return platform::Rect{area.minX() * s, rasterHeight - area.maxY() * s, area.width * s, area.height * s};
}

// Up to 2% flat rows is logged as intact; the check reports and does not stop the render.
void logImageAreaCheck(double flatFraction, const std::string& label) {
  if (flatFraction > 0.02)
    sheetOutputLog().error("renderFinalSheet: " + label + " — " +
                           format("%.1f%% of rows INSIDE THE IMAGE AREA are completely flat. ", 100 * flatFraction) +
                           "Part of the page did not render; printing it would waste the sheet.");
  else
    sheetOutputLog().info("renderFinalSheet: " + label + " — " + format("image area intact (%.1f%% flat rows)", 100 * flatFraction));
}

void checkImageArea(const Bitmap& image, const SheetDocument& document, const std::string& label, double ppi) {
  const auto area = imageArea(document, image.height, ppi);
  if (!area) return;
  logImageAreaCheck(flatRowFraction(image, SheetRenderProbe::sampleCount, *area), label);
}

// Shifting by 20 divides by 1,048,576 and drops the fraction.
std::int64_t currentFootprintMiB() {
  const std::uint64_t bytes = platform::SystemInfo::physicalFootprint();
  return bytes == 0 ? -1 : static_cast<std::int64_t>(bytes >> 20);
}

std::int64_t renderMemoryPeakMiB() { return peak().load(); }

// Starts from the present footprint, not 0, so the peak describes the coming render rather than an
// earlier one.
void resetRenderMemoryPeak() { peak().store(currentFootprintMiB()); }

std::int64_t logRenderMemory(const std::string& label) {
  const std::int64_t now = currentFootprintMiB();
  // Several renders may raise the peak at once: only ever raise it.
  std::int64_t seen = peak().load();
  // A failed exchange reloads `seen` with the current peak, so the loop ends as soon as another
  // thread has stored a value at least as high.
  while (now > seen && !peak().compare_exchange_weak(seen, now)) {
  }
  sheetOutputLog().info("memory: " + label + " — " + std::to_string(now) + " MiB (peak " + std::to_string(peak().load()) + " MiB)");
  return now;
}

}  // namespace app
