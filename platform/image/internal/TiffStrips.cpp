/*
 * Serves uncompressed strip TIFFs as libvips images whose pixels are fetched from disk on demand,
 * and answers two further questions about a TIFF without decoding it. layoutOf checks the file
 * against libvips's header and reduces it to a table of strip offsets; uncompressedStripImage
 * hands that table to a new image, and generateRegion turns each requested rectangle into
 * positioned reads. The table is not changed once layoutOf returns, so libvips's worker threads
 * can share it without a lock. A file that does not qualify gives an empty result, not an error; a
 * read that fails during a render is reported through libvips.
 */
#include "platform/image/internal/TiffStrips.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform::imagedetail {

namespace {

// Where each row's samples lie in the file the image was opened from. The
// descriptor stays open with the image, so a file replaced or renamed later
// never lends its pixels to it.
struct StripLayout {
  // Used in the message when a read fails; the pixels themselves are reached through fd.
  std::string path;
  int fd = -1;
  int width = 0, height = 0;
  // Between 1 and the height once layoutOf has filled it in; generateRegion divides by it.
  std::uint64_t rowsPerStrip = 0;
  std::size_t rowBytes = 0;
  std::size_t pixelBytes = 0;
  // Set for 16-bit samples stored in the byte order opposite to this machine's.
  bool swap16 = false;
  std::vector<std::uint64_t> stripOffsets;
  StripLayout() = default;
  // A copy would close the same descriptor a second time.
  StripLayout(const StripLayout&) = delete;
  StripLayout& operator=(const StripLayout&) = delete;
  ~StripLayout() {
    if (fd >= 0) ::close(fd);
  }
};

// Reading is quiet: a file this path refuses goes to libvips, which reports.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  // TIFFClose also closes the descriptor libtiff was opened on, which here is the duplicate.
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// libtiff reads from its own duplicate of `fd`; the image reads `fd` by
// position only, so the two never disturb each other.
std::unique_ptr<TIFF, TiffCloser> openQuietly(int fd, const std::filesystem::path& path) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // Returning 1 from the handler tells libtiff the message is dealt with, so it does not go on to
  // the process-wide handlers.
  TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
  // "m": no memory map, whose touched pages would count as the process's own.
  TIFF* t = TIFFFdOpenExt(own, path.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  // After a failed open the duplicate still belongs to this function; after a good one TiffCloser
  // closes it.
  if (!t) ::close(own);
  return std::unique_ptr<TIFF, TiffCloser>(t);
}

// Returns null for whatever generateRegion could not copy straight from disk. Each early return
// cleans up by itself: `tiff` closes libtiff's duplicate and the layout's destructor closes fd.
std::unique_ptr<StripLayout> layoutOf(const std::filesystem::path& path, const vips::VImage& header) {
  auto layout = std::make_unique<StripLayout>();
  layout->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat file {};
  if (layout->fd < 0 || ::fstat(layout->fd, &file) != 0 || !S_ISREG(file.st_mode)) return nullptr;
  const auto tiff = openQuietly(layout->fd, path);
  TIFF* t = tiff.get();
  if (!t || TIFFIsTiled(t)) return nullptr;
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) != 1 ||
      TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits) != 1 ||
      TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 ||
      TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) != 1 ||
      TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression) != 1 ||
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 1)
    return nullptr;
  // These two results can go unchecked, because both variables already hold the TIFF defaults:
  // interleaved, unsigned samples.
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  if (compression != COMPRESSION_NONE || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT ||
      (bits != 8 && bits != 16) || width == 0 || height == 0 || rowsPerStrip == 0)
    return nullptr;
  // Only the layouts libvips copies sample for sample.
  const bool gray = photometric == PHOTOMETRIC_MINISBLACK && (samples == 1 || samples == 2);
  const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
  if (!gray && !rgb) return nullptr;
  std::uint16_t extraCount = 0;
  std::uint16_t* extras = nullptr;
  // Associated alpha means the colours are already multiplied by it; such files are left to
  // libvips.
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) == 1)
    for (std::uint16_t i = 0; i < extraCount; ++i)
      if (extras[i] == EXTRASAMPLE_ASSOCALPHA) return nullptr;
  const VipsBandFormat format = bits == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
  // The new image takes its metadata from `header`, so size, bands and format must agree with what
  // the strips hold, or regions would be filled with the wrong number of bytes.
  if (header.width() != static_cast<int>(width) || header.height() != static_cast<int>(height) ||
      header.bands() != samples || header.format() != format || header.coding() != VIPS_CODING_NONE)
    return nullptr;

  layout->path = path.string();
  layout->width = static_cast<int>(width);
  layout->height = static_cast<int>(height);
  // A file without the tag gets libtiff's default of 2^32 - 1, meaning one strip for the whole
  // image; the clamp turns that into the height.
  layout->rowsPerStrip = std::min<std::uint64_t>(rowsPerStrip, height);
  layout->pixelBytes = static_cast<std::size_t>(samples) * (bits / 8);
  layout->rowBytes = layout->pixelBytes * width;
  layout->swap16 = bits == 16 && TIFFIsByteSwapped(t);
  // Cross-checks the row size worked out here with libtiff's own, since each file position is a
  // multiple of it.
  if (TIFFScanlineSize64(t) != layout->rowBytes) return nullptr;
  // Rounds up, so a partly filled last strip counts: 100 rows at 30 per strip make 4 strips, the
  // last with 10 rows.
  const std::uint64_t strips = (height + layout->rowsPerStrip - 1) / layout->rowsPerStrip;
  if (TIFFNumberOfStrips(t) != strips) return nullptr;
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  if (TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) != 1 || TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 ||
      !offsets || !counts)
    return nullptr;
  const auto fileSize = static_cast<std::uint64_t>(file.st_size);
  for (std::uint64_t s = 0; s < strips; ++s) {
    // A short strip is a damaged file, refused before it gets here.
    const std::uint64_t rows = std::min<std::uint64_t>(layout->rowsPerStrip, height - s * layout->rowsPerStrip);
    const std::uint64_t bytes = rows * layout->rowBytes;
    // The offset is compared with the file size before the subtraction, which would otherwise wrap
    // around for an offset past the end.
    if (counts[s] < bytes || offsets[s] > fileSize || fileSize - offsets[s] < bytes) return nullptr;
    // Copied because the offsets array belongs to libtiff and goes away when `tiff` closes on
    // return.
    layout->stripOffsets.push_back(offsets[s]);
  }
  return layout;
}

// Reads exactly `size` bytes or fails. pread may deliver fewer than asked, so it loops; it leaves
// the descriptor's position alone, so several threads can read through one fd.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t at) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // End of file sets no errno, so it is zeroed here to let generateRegion tell a short file from
    // a failed read.
    if (n == 0) errno = 0;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Fills one region for libvips. There is no start function and hence no per-thread state; `a` is
// the shared StripLayout.
int generateRegion(VipsRegion* out, void*, void* a, void*, gboolean*) {
  const auto* layout = static_cast<const StripLayout*>(a);
  const int fd = layout->fd;
  const VipsRect& r = out->valid;
  const std::size_t lineBytes = static_cast<std::size_t>(r.width) * layout->pixelBytes;
  // Whole rows of one strip lie together in the file and, in a region of
  // full width, together in memory: one read each run.
  const bool contiguous =
      r.left == 0 && r.width == layout->width && static_cast<std::size_t>(VIPS_REGION_LSKIP(out)) == lineBytes;
  // With 32 rows per strip, a contiguous region of rows 20 to 69 takes three reads, of 12, 32 and
  // 6 rows. Otherwise each row is read by itself.
  for (int y = r.top; y < VIPS_RECT_BOTTOM(&r);) {
    const std::uint64_t strip = static_cast<std::uint64_t>(y) / layout->rowsPerStrip;
    const std::uint64_t inStrip = static_cast<std::uint64_t>(y) % layout->rowsPerStrip;
    int rows = 1;
    if (contiguous)
      rows = static_cast<int>(std::min<std::uint64_t>(layout->rowsPerStrip - inStrip,
                                                      static_cast<std::uint64_t>(VIPS_RECT_BOTTOM(&r) - y)));
    auto* into = VIPS_REGION_ADDR(out, r.left, y);
    // Start of the strip, plus the whole rows above y inside it, plus the pixels left of the
    // region.
    const std::uint64_t at = layout->stripOffsets[strip] + inStrip * layout->rowBytes +
                             static_cast<std::uint64_t>(r.left) * layout->pixelBytes;
    const std::size_t size = lineBytes * static_cast<std::size_t>(rows);
    if (!readAt(fd, into, size, at)) {
      vips_error("velinor", "%s could not be read: %s", layout->path.c_str(),
                 errno ? std::strerror(errno) : "the file ends early");
      return -1;
    }
    // Swapped in place after the read; size is even here, as swap16 implies two-byte samples.
    if (layout->swap16) TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(into), static_cast<tmsize_t>(size / 2));
    y += rows;
  }
  return 0;
}

void freeLayout(VipsImage*, gpointer layout) { delete static_cast<StripLayout*>(layout); }

}  // namespace

std::optional<vips::VImage> uncompressedStripImage(const std::filesystem::path& path, const vips::VImage& header) {
  std::unique_ptr<StripLayout> layout = layoutOf(path, header);
  if (!layout) return std::nullopt;
  VipsImage* out = vips_image_new();
  // Naming `header` as the input copies its size, format and metadata to `out`. Its pixels are not
  // requested, as generateRegion reads from the layout alone.
  if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, header.get_image(), nullptr) != 0) {
    g_object_unref(out);
    // The caller falls back to libvips's own image, so no stale message may stay in the error
    // buffer.
    vips_error_clear();
    return std::nullopt;
  }
  // From here the image owns the layout: "close" runs freeLayout, also when the unref below drops
  // `out` after a failure. Deleting it here as well would free it twice.
  StripLayout* owned = layout.release();
  g_signal_connect(out, "close", G_CALLBACK(freeLayout), owned);
  if (vips_image_generate(out, nullptr, generateRegion, nullptr, owned, nullptr) != 0) {
    g_object_unref(out);
    vips_error_clear();
    return std::nullopt;
  }
  // The VImage takes over the one reference held on `out`.
  return vips::VImage(out);
}

// Adds up, strip by strip or tile by tile, the bytes that reach past the end of the file. Files
// that cannot be opened or are not regular count as 0.
std::uint64_t tiffBytesMissing(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uint64_t missing = 0;
  struct stat file {};
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode))
    if (const auto tiff = openQuietly(fd, path)) {
      TIFF* t = tiff.get();
      const auto fileSize = static_cast<std::uint64_t>(file.st_size);
      std::uint16_t compression = COMPRESSION_NONE;
      std::uint32_t height = 0, rowsPerStrip = 0;
      TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
      TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      const bool tiled = TIFFIsTiled(t) != 0;
      const std::uint64_t rows = std::min<std::uint64_t>(rowsPerStrip == 0 ? height : rowsPerStrip, height);
      // With separate planes the strips of one plane follow those of another, so a strip's rows
      // come from its index modulo this count. The 1 for an image without rows keeps that modulo
      // from dividing by zero.
      const std::uint64_t stripsPerPlane = rows == 0 ? 1 : (height + rows - 1) / rows;
      const std::uint32_t count = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
      // Old-style JPEG keeps its data where its own tags say.
      if (compression != COMPRESSION_OJPEG)
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint64_t bytes = TIFFGetStrileByteCount(t, i);
          if (compression == COMPRESSION_NONE) {
            // Uncompressed, the strip needs all its rows whatever its count says.
            const std::uint64_t first = (i % stripsPerPlane) * rows;
            // The last strip of a plane may be short: 100 rows at 30 per strip leave strip 3 with
            // 10, and in a second plane strip 7 as well.
            const std::uint64_t inStrip = first < height ? std::min<std::uint64_t>(rows, height - first) : 0;
            bytes = tiled ? TIFFTileSize64(t) : TIFFVStripSize64(t, static_cast<std::uint32_t>(inStrip));
          }
          const std::uint64_t offset = TIFFGetStrileOffset(t, i);
          // An offset at or past the end leaves nothing present, so all the strip's bytes are
          // missing. In a file of 1000 bytes, 200 bytes at offset 900 have 100 present and 100
          // missing.
          const std::uint64_t present = offset < fileSize ? fileSize - offset : 0;
          // The max keeps the earlier total should the sum overflow, so damaged counts cannot wrap
          // the result back to a small number.
          if (bytes > present) missing = std::max(missing, missing + (bytes - present));
        }
    }
  ::close(fd);
  return missing;
}

// Returns a zero-based sample index, taking the first alpha if several are marked.
std::optional<int> tiffAlphaSample(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<int> alpha;
  if (const auto tiff = openQuietly(fd, path)) {
    std::uint16_t samples = 0, extraCount = 0;
    std::uint16_t* extras = nullptr;
    // Extra samples come last in a pixel, so extra i is sample samples - extraCount + i: four
    // samples with one extra give index 3. Requiring extraCount <= samples keeps the index from
    // going negative.
    if (TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples) == 1 &&
        TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extras) == 1 && extraCount <= samples)
      for (std::uint16_t i = 0; i < extraCount && !alpha; ++i)
        if (extras[i] == EXTRASAMPLE_ASSOCALPHA || extras[i] == EXTRASAMPLE_UNASSALPHA)
          alpha = samples - extraCount + i;
  }
  ::close(fd);
  return alpha;
}

}  // namespace platform::imagedetail
