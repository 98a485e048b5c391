/*
 * Recognises an image by its first bytes, opens it with libvips and delivers it as a header, a
 * recipe, a thumbnail or a buffer of samples. The path runs through open, which settles the format
 * and checks the size, then headerOf, which gathers the metadata; readImage goes on to toSRGB for
 * float sRGB pixels, while readImageRaster keeps the stored values. libvips computes pixels on
 * demand, so damage in the pixel data may appear only when they are rendered or written out. A
 * table of file identities, guarded by a mutex, is shared by all calls and keeps old loads from
 * answering for a changed file.
 */
#include "platform/image/ImageReader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <sys/stat.h>
#include <tiffio.h>

#include "platform/core/Files.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageLimits.hpp"
#include "platform/image/internal/ColorManagement.hpp"
#include "platform/image/internal/ImageNode.hpp"
#include "platform/image/internal/TiffStrips.hpp"
#include "platform/image/internal/VipsErrors.hpp"

namespace platform {

using vips::VImage;
namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "“" + path.filename().string() + "”"; }

// The format from the first bytes; only these formats reach a decoder, so a
// file can never pick one of the library's other loaders.
std::string sniff(const fs::path& path) {
  std::string head;
  try {
    // The decoder opens the path itself: refuse a FIFO or a device before it blocks on one.
    checkReadableFile(path, fileKinds::image);
    // At most 16 bytes are asked for, which is what the fixed array below can hold; a shorter file
    // leaves the rest of it zero.
    head = readFileHead(path, 16);
  } catch (const FileError& error) {
    // These two kinds carry a message worth showing as it is; other failures get the general
    // sentence. Both end as fileNotReadable.
    const bool named = error.kind() == FileError::Kind::notARegularFile || error.kind() == FileError::Kind::tooLarge;
    throw ImageError(ImageError::Kind::fileNotReadable,
                     named ? error.what() : "The file " + quoted(path) + " could not be opened.");
  }
  std::array<unsigned char, 16> b{};
  std::copy(head.begin(), head.end(), b.begin());
  const std::size_t n = head.size();
  if (n == 0) throw ImageError(ImageError::Kind::emptyImage, "The file " + quoted(path) + " is empty.");
  // A file shorter than the signature never matches, so the zero padding cannot complete one.
  auto starts = [&](std::initializer_list<unsigned char> magic) {
    if (n < magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), b.begin());
  };
  if (starts({0xFF, 0xD8, 0xFF})) return "jpeg";
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
  // Both byte orders are accepted, with version 42 for classic TIFF and 43 for BigTIFF.
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43}))
    return "tiff";
  if (starts({'G', 'I', 'F', '8'})) return "gif";
  if (starts({'B', 'M'})) return "bmp";
  if (starts({'8', 'B', 'P', 'S'})) return "psd";
  // An ISO media file has its box size in bytes 0 to 3, "ftyp" in 4 to 7 and the major brand in 8
  // to 11, hence the 12 bytes needed. A brand outside the list falls through to unsupportedFormat,
  // so a video in the same container is refused.
  if (n >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0) {
    const std::string brand(reinterpret_cast<const char*>(b.data() + 8), 4);
    for (const char* heic : {"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"})
      if (brand == heic) return "heif";
  }
  throw ImageError(ImageError::Kind::unsupportedFormat,
                   "The file " + quoted(path) +
                       " is not an image in a format this system reads (JPEG, PNG, TIFF, HEIC, BMP, GIF or PSD).");
}

VImage load(const fs::path& path, const std::string& format) {
  imagedetail::ensureVips();
  const std::string name = path.string();
  // Without this setting libvips would tolerate a truncated file and fill in what is lacking. A
  // fresh option object is built for each call because the call consumes it.
  auto options = [] { return VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED); };
  try {
    if (format == "jpeg") return VImage::jpegload(name.c_str(), options());
    if (format == "png") return VImage::pngload(name.c_str(), options());
    if (format == "tiff") return VImage::tiffload(name.c_str(), options());
    if (format == "gif") return VImage::gifload(name.c_str(), options());
    if (format == "heif") return VImage::heifload(name.c_str(), options());
    // What remains of the formats sniff returns is BMP and PSD, which go through the ImageMagick
    // loader.
    return VImage::magickload(name.c_str(), options());
  } catch (const vips::VError& e) {
    // libvips appends messages to a shared error buffer; clearing it keeps this failure's text out
    // of a later, unrelated error.
    vips_error_clear();
    throw ImageError(ImageError::Kind::corrupt,
                     "The image " + quoted(path) + " could not be read; the file is damaged or incomplete.");
  }
}

void checkSize(const fs::path& path, const VImage& image) {
  // The sides are widened to 64 bits before they are multiplied: 60000 × 60000 is 3.6 billion,
  // which would overflow a 32-bit int.
  const std::int64_t w = image.width(), h = image.height();
  if (w <= 0 || h <= 0)
    throw ImageError(ImageError::Kind::emptyImage, "The image " + quoted(path) + " has no pixels.");
  if (w * h > ImageLimits::maximumPixelCount())
    throw ImageError(ImageError::Kind::tooLarge,
                     "The image " + quoted(path) + " is " + std::to_string(w) + " × " + std::to_string(h) +
                         " pixels, more than the " + std::to_string(ImageLimits::maximumPixelCount()) +
                         " pixels this system opens.");
}

std::vector<std::uint8_t> profileOf(const VImage& image) {
  if (image.get_typeof(VIPS_META_ICC_NAME) == 0) return {};
  std::size_t length = 0;
  // The blob still belongs to the image, so its bytes are copied into a vector that can outlive
  // it. An image without a profile gives an empty vector, which callers read as "no profile".
  const void* data = image.get_blob(VIPS_META_ICC_NAME, &length);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

int intField(const VImage& image, const char* name, int fallback) {
  if (image.get_typeof(name) == 0) return fallback;
  try {
    return image.get_int(name);
  } catch (const vips::VError&) {
    // A field of another type that does not convert to an integer counts as absent; metadata alone
    // does not make the image unreadable.
    vips_error_clear();
    return fallback;
  }
}

std::vector<unsigned char> leadingBytes(const fs::path& path, std::size_t count) {
  std::string head;
  try {
    head = readFileHead(path, count);
  } catch (const FileError&) {
    // The bytes serve only to look up the resolution, so a failed read means no resolution and not
    // a failed image.
    return {};
  }
  return std::vector<unsigned char>(head.begin(), head.end());
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The resolution the file itself records, in pixels per inch. The decoders
// report a default when a file has none, so the tags are looked up here.
std::optional<std::pair<double, double>> recordedResolution(const fs::path& path, const std::string& format,
                                                            const VImage& image) {
  if (format == "tiff") {
    // libtiff prints warnings about unusual tags by default; the handler is global to the process,
    // so this silences them for other libtiff users too.
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return std::nullopt;
    float x = 0, y = 0;
    // Inches are the TIFF default when the unit tag is absent. A missing vertical resolution takes
    // the horizontal one, but a missing horizontal one means that nothing is recorded.
    std::uint16_t unit = RESUNIT_INCH;
    const bool has = TIFFGetField(t, TIFFTAG_XRESOLUTION, &x) == 1;
    if (TIFFGetField(t, TIFFTAG_YRESOLUTION, &y) != 1) y = x;
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(t);
    if (!has || unit == RESUNIT_NONE) return std::nullopt;
    // Pixels per centimetre become pixels per inch: 100 per cm gives 254.
    const double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    return std::make_pair(x * k, y * k);
  }
  if (format == "png") {
    // Only the first MiB is searched; a pHYs chunk that lies beyond it, say after a very large
    // profile, is not found.
    const std::vector<unsigned char> b = leadingBytes(path, 1 << 20);
    // The chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its
    // data and a 4-byte checksum, so the step is 12 plus the length: IHDR, with 13 bytes of data,
    // leads from 8 to 33.
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
      const std::uint32_t length = bigEndian32(&b[at]);
      const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
      // pHYs must come before the pixel data, so the search can stop at the first IDAT.
      if (type == "IDAT" || type == "IEND") break;
      if (type == "pHYs" && length == 9 && at + 17 <= b.size()) {
        if (b[at + 16] != 1) return std::nullopt;  // aspect ratio only
        // The chunk counts pixels per metre: 11811 × 0.0254 is about 300 per inch.
        return std::make_pair(bigEndian32(&b[at + 8]) * 0.0254, bigEndian32(&b[at + 12]) * 0.0254);
      }
      at += 12 + static_cast<std::size_t>(length);
    }
    return std::nullopt;
  }
  if (format == "jpeg") {
    const std::vector<unsigned char> b = leadingBytes(path, 64);
    // JFIF: FF D8 FF E0 len 'J' 'F' 'I' 'F' 0 major minor units Xdensity Ydensity
    if (b.size() >= 18 && b[3] == 0xE0 && std::memcmp(&b[6], "JFIF", 5) == 0) {
      const int units = b[13];
      const double x = (b[14] << 8) | b[15], y = (b[16] << 8) | b[17];
      // Unit 1 is dots per inch and 2 dots per centimetre. Unit 0 gives only an aspect ratio, so
      // it falls through to the Exif check below.
      if (units == 1) return std::make_pair(x, y);
      if (units == 2) return std::make_pair(x * 2.54, y * 2.54);
    }
    // libvips holds resolution in pixels per millimetre, hence the 25.4. The Exif tag must be
    // present, since otherwise the value would be a default.
    if (image.get_typeof("exif-ifd0-XResolution") != 0) return std::make_pair(image.xres() * 25.4, image.yres() * 25.4);
    return std::nullopt;
  }
  const double xres = image.xres(), yres = image.yres();
  // One pixel per millimetre and 72 per inch are taken for defaults that the file did not record,
  // so a file that really states 72 also reports no resolution. The negated comparison rejects NaN
  // as well as zero and below.
  if (std::fabs(xres - 1.0) < 1e-9 || std::fabs(xres * 25.4 - 72) < 1e-6 || !(xres > 0)) return std::nullopt;
  return std::make_pair(xres * 25.4, yres * 25.4);
}

bool isCMYK(const VImage& image) { return image.interpretation() == VIPS_INTERPRETATION_CMYK && image.bands() >= 4; }

// A CMYK TIFF's samples past the fourth are further inks (a multi-ink
// chart), or transparency where its ExtraSamples tag says so; other formats
// keep the fifth as alpha.
std::optional<int> cmykAlphaBand(const fs::path& path, const VImage& image) {
  // The result is a band index counted from zero, so 4 is the fifth band; none means the image is
  // not CMYK, has no extra bands, or has only inks there.
  if (!isCMYK(image) || image.bands() <= 4) return std::nullopt;
  if (sniff(path) != "tiff") return 4;
  const auto alpha = imagedetail::tiffAlphaSample(path);
  return alpha && *alpha >= 4 && *alpha < image.bands() ? alpha : std::nullopt;
}

// The further inks shown as neutral inks: each darkens what the black leaves
// of the paper (K' = 1 − Π(1 − ink)), and the alpha follows as the fifth band.
VImage withFurtherInksInBlack(const VImage& image, std::optional<int> alphaBand) {
  if (image.bands() <= 4) return image;
  const double top = image.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
  // `left` is the share of the paper still uncovered, starting with what black leaves. Black at
  // 0.4 and one further ink at 0.2 leave 0.6 × 0.8 = 0.48, so the new black is 0.52.
  VImage left = 1.0 - image.extract_band(3) / top;
  // With no alpha band the comparison holds for every index, so all the extra bands count as inks.
  for (int band = 4; band < image.bands(); ++band)
    if (band != alphaBand) left = left * (1.0 - image.extract_band(band) / top);
  VImage out = image.extract_band(0, VImage::option()->set("n", 3)).bandjoin((1.0 - left) * top);
  if (alphaBand) out = out.bandjoin(image.extract_band(*alphaBand));
  // The arithmetic produced float samples; the cast restores the stored depth and the CMYK tag is
  // set again, since the profile conversion depends on both.
  return out.cast(image.format()).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
}

ImageHeader headerOf(const fs::path& path, const std::string& format, const VImage& image) {
  ImageHeader h;
  h.format = format;
  // The size is that of the stored pixels, before any orientation is applied; a value outside 1 to
  // 8 counts as upright.
  h.pixelWidth = image.width();
  h.pixelHeight = image.height();
  const int orientation = intField(image, VIPS_META_ORIENTATION, 1);
  h.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  // Tags that hold 0, or a fraction over 0, record no resolution.
  const auto usable = [](double dpi) { return std::isfinite(dpi) && dpi > 0; };
  // Both directions must be usable, or neither is set.
  if (const auto dpi = recordedResolution(path, format, image); dpi && usable(dpi->first) && usable(dpi->second)) {
    h.dpiX = dpi->first;
    h.dpiY = dpi->second;
  }
  h.profile = profileOf(image);
  if (!h.profile.empty()) h.profileName = iccProfileDescription(h.profile);
  const int bands = image.bands();
  switch (image.interpretation()) {
    case VIPS_INTERPRETATION_CMYK: h.colorModel = "CMYK"; h.colorComponents = 4; break;
    case VIPS_INTERPRETATION_LAB: case VIPS_INTERPRETATION_LABS: case VIPS_INTERPRETATION_LABQ:
      h.colorModel = "Lab"; h.colorComponents = 3; break;
    default:
      if (bands <= 2) { h.colorModel = "Gray"; h.colorComponents = 1; }
      else { h.colorModel = "RGB"; h.colorComponents = 3; }
  }
  // Extra CMYK bands may be inks, so the band count alone proves alpha only for the other models.
  h.hasAlpha = image.interpretation() == VIPS_INTERPRETATION_CMYK ? cmykAlphaBand(path, image).has_value()
                                                                   : bands > h.colorComponents;
  int bits = 8;
  switch (image.format()) {
    case VIPS_FORMAT_USHORT: case VIPS_FORMAT_SHORT: bits = 16; break;
    case VIPS_FORMAT_UINT: case VIPS_FORMAT_INT: case VIPS_FORMAT_FLOAT: bits = 32; break;
    case VIPS_FORMAT_DOUBLE: bits = 64; break;
    default: bits = 8;
  }
  // The sample format gives the depth in memory; a depth recorded in the metadata takes
  // precedence, so a 1-bit file decoded to bytes can still report 1.
  h.bitsPerComponent = intField(image, "bits-per-sample", bits);
  return h;
}

bool describesSRGB(const std::vector<std::uint8_t>& profile) {
  const auto name = iccProfileDescription(profile);
  // The test goes by the description. A match makes toSRGB skip the profile conversion, and a
  // profile without a description does not match.
  return name && name->find("sRGB") != std::string::npos;
}

// A gray image's conversion is a function of one sample: the same transform
// run once over every sample value becomes a table, so the pixels are
// converted by lookup whenever a render reads them. A neutral result keeps
// one band (the green sample, where LittleCMS's 16-bit rounding leaves red
// or blue a few levels away: at most 3 of 65535 for Gray Gamma 2.2).
template <class Transform>
VImage throughGrayTable(const VImage& image, const std::vector<std::uint8_t>& profile, Transform transform) {
  const bool sixteen = image.format() == VIPS_FORMAT_USHORT;
  // The ramp is an image holding each possible sample once, 256 or 65536 of them. It takes the
  // image's interpretation and profile so that the transform treats it as it would the pixels.
  VImage ramp = VImage::identity(VImage::option()->set("ushort", sixteen))
                    .copy(VImage::option()->set("interpretation", image.interpretation()));
  // The image takes ownership of the blob and frees it through the callback, so it needs a heap
  // copy apart from the caller's vector.
  void* blob = g_memdup2(profile.data(), profile.size());
  ramp.set(VIPS_META_ICC_NAME, [](void* data, void*) { g_free(data); return 0; }, blob, profile.size());
  // Copying to memory runs the transform now, once; otherwise it could be evaluated again for each
  // render.
  VImage table = transform(ramp, true).copy_memory();
  if (table.bands() >= 3) {
    const VImage r = table.extract_band(0), g = table.extract_band(1), b = table.extract_band(2);
    const double step = sixteen ? 4 : 1;
    // The largest difference over the whole table decides, so one tinted entry keeps all three
    // bands and a toned gray profile does not lose its colour.
    const bool neutral = (r - g).abs().max() <= step && (g - b).abs().max() <= step;
    table = neutral ? g.copy_memory() : table.extract_band(0, VImage::option()->set("n", 3)).copy_memory();
  }
  return image.maplut(table).copy(
      VImage::option()->set("interpretation", table.bands() == 1 ? (sixteen ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                                                                  : (sixteen ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB)));
}

// A gray image (with or without alpha) through the float table of its
// samples' sRGB values; `table` receives the table.
std::optional<VImage> throughFloatGrayTable(const VImage& image, const std::vector<std::uint8_t>& profile,
                                            std::shared_ptr<const std::vector<float>>& table) {
  // Only gray samples of 8 or 16 bits can index a table; for others, or when no table can be made
  // from the profile, the caller uses the ordinary transform.
  if (image.bands() > 2 || (image.format() != VIPS_FORMAT_UCHAR && image.format() != VIPS_FORMAT_USHORT))
    return std::nullopt;
  const bool sixteen = image.format() == VIPS_FORMAT_USHORT;
  auto values = imagedetail::sRGBOfGraySamples(profile, sixteen ? 65536 : 256);
  if (!values) return std::nullopt;
  table = std::make_shared<const std::vector<float>>(std::move(*values));
  VImage gray = image.extract_band(0).maplut(imagedetail::tableImage(*table));
  if (image.bands() == 2)
    gray = gray.bandjoin(image.extract_band(1).cast(VIPS_FORMAT_FLOAT).linear(1.0 / (sixteen ? 65535.0 : 255.0), 0.0));
  return gray.cast(VIPS_FORMAT_FLOAT);
}

// The loaded pixels as four-band float sRGB; `native` receives them as stored
// when they are opaque one- or three-band 8/16-bit sRGB, or opaque gray
// samples whose sRGB values `nativeTable` receives; `storedGray` whether they
// are gray values as stored (no profile converted them).
VImage toSRGB(const fs::path& path, VImage image, bool colorManaged, std::optional<VImage>* native = nullptr,
              bool* storedGray = nullptr, std::shared_ptr<const std::vector<float>>* nativeTable = nullptr) {
  bool converted = false;
  std::shared_ptr<const std::vector<float>> grayTable;
  // This handle keeps the samples as loaded, because `image` is reassigned below and `native` may
  // need the originals.
  const VImage stored = image;
  // Packed codings hold several values in one pixel element and must be unpacked before bands can
  // be read.
  if (image.coding() != VIPS_CODING_NONE) {
    try {
      image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    } catch (const vips::VError&) {
      vips_error_clear();
      throw ImageError(ImageError::Kind::unsupportedColorModel,
                       "The colours of " + quoted(path) + " cannot be converted to RGB.");
    }
  }
  const bool sixteen = image.format() == VIPS_FORMAT_USHORT;
  const std::vector<std::uint8_t> profile = profileOf(image);
  // The conversion goes to libvips's built-in sRGB profile at the source's depth. Without an
  // embedded profile, which happens only for CMYK, its built-in CMYK profile describes the input.
  auto transform = [&](VImage in, bool embedded) {
    auto options = VImage::option()->set("depth", sixteen ? 16 : 8)->set("intent", VIPS_INTENT_RELATIVE);
    if (embedded) options->set("embedded", true);
    else options->set("input_profile", "cmyk");
    return in.icc_transform("srgb", options);
  };
  try {
    // CMYK and Lab have no direct reading as RGB, so they are converted even when colour
    // management is off; `colorManaged` governs only the profile branch below.
    if (isCMYK(image)) {
      image = transform(withFurtherInksInBlack(image, cmykAlphaBand(path, image)), !profile.empty());
    } else if (image.interpretation() == VIPS_INTERPRETATION_LAB || image.interpretation() == VIPS_INTERPRETATION_LABS ||
               image.interpretation() == VIPS_INTERPRETATION_XYZ) {
      image = image.colourspace(sixteen ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
    } else if (colorManaged && !profile.empty() && !describesSRGB(profile)) {
      try {
        // `image` is assigned only when a conversion succeeds. If one throws, it still holds the
        // unconverted values and `converted` stays false, as the handler relies on.
        if (auto gray = throughFloatGrayTable(image, profile, grayTable)) image = *gray;
        else image = image.bands() == 1 ? throughGrayTable(image, profile, transform) : transform(image, true);
        converted = true;
      } catch (const vips::VError&) {
        // A profile LittleCMS cannot use: the values are taken as sRGB.
        vips_error_clear();
      }
    }
  } catch (const vips::VError&) {
    vips_error_clear();
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The colours of " + quoted(path) + " cannot be converted to RGB.");
  }
  // Colour and alpha fill at most four bands; samples beyond them are dropped.
  if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
  if (storedGray) *storedGray = !converted && image.bands() <= 2;
  // The stored gray samples go together with the table that gives their sRGB values. Gray with
  // alpha also has a table but is not opaque, so it gets no native form.
  if (native && grayTable && stored.bands() == 1) {
    *native = stored;
    if (nativeTable) *nativeTable = grayTable;
  } else if (native && !grayTable && imagedetail::isNativeNarrow(image)) {
    *native = image;
  }
  try {
    return imagedetail::toFloatRGBA(image);
  } catch (const ImageError& e) {
    // The inner error does not know the file, so its name is added here and the kind is kept.
    throw ImageError(e.kind(), "The image " + quoted(path) + " cannot be shown. " + e.what());
  }
}

struct Loaded {
  std::string format;
  VImage image;
};

// libvips keeps recent loads by file name, so a file replaced or rewritten
// under the same name would be answered from the old load: its header, and
// pixels read with the old layout. A file whose identity changed since it
// was last opened drops those loads first.
void forgetEarlierLoadsIfChanged(const fs::path& path) {
  struct stat info {};
  // A failed stat is not reported here; the load that follows gives the error.
  if (::stat(path.c_str(), &info) != 0) return;
  using Identity = std::tuple<dev_t, ino_t, off_t, time_t, long>;
  // The modification time includes nanoseconds, so a rewrite with the same size within the same
  // second can still be noticed.
  const Identity now{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  static std::mutex lock;
  static std::map<std::string, Identity> opened;
  std::lock_guard guard(lock);
  const auto [it, first] = opened.try_emplace(path.string(), now);
  // The first opening only records the identity, as no earlier load through this function can be
  // stale.
  if (first || it->second == now) return;
  it->second = now;
  // This empties the reuse cache for every image, not just this path. The guard is still held, so
  // another thread cannot get past this check until the old loads are gone.
  dropCachedImageWork();
}

Loaded open(const fs::path& path) {
  const std::string format = sniff(path);
  // The length is checked before loading, so a cut-off TIFF gets this precise message instead of a
  // decoding error midway through a render.
  if (format == "tiff")
    if (const std::uint64_t missing = imagedetail::tiffBytesMissing(path); missing > 0)
      throw ImageError(ImageError::Kind::corrupt,
                       "The file " + quoted(path) + " ends early: " + std::to_string(missing) +
                           " bytes of its pixels are missing. It was probably cut off while being copied or saved; "
                           "copy or export it again.");
  forgetEarlierLoadsIfChanged(path);
  VImage image = load(path, format);
  // The loader has supplied the dimensions by now, so an oversized image is refused before its
  // pixels are asked for.
  checkSize(path, image);
  return {format, image};
}

}  // namespace

std::uint32_t ImageRaster::sample(int x, int y, int channel) const {
  const std::size_t bytes = bitsPerSample == 16 ? 2 : 1;
  // Samples are interleaved by pixel, in rows from the top. With width 10, 4 channels and 16 bits,
  // channel 1 at (2, 1) starts at byte ((10 + 2) × 4 + 1) × 2 = 98. Nothing checks the range, so
  // the caller must keep x, y and channel within the raster.
  const std::size_t at = ((static_cast<std::size_t>(y) * width + x) * channels + channel) * bytes;
  if (bytes == 1) return data[at];
  return static_cast<std::uint32_t>(data[at] | (data[at + 1] << 8));
}

ImageHeader readImageHeader(const fs::path& path) {
  const Loaded loaded = open(path);
  return headerOf(path, loaded.format, loaded.image);
}

Image readImage(const fs::path& path, const ImageReadOptions& options) {
  const Loaded loaded = open(path);
  const ImageHeader header = headerOf(path, loaded.format, loaded.image);
  VImage pixels = loaded.image;
  // An uncompressed TIFF may be read through its strips instead; when that is not possible the
  // libvips load stays in use. The header was taken from the original load either way.
  if (loaded.format == "tiff")
    if (auto strips = imagedetail::uncompressedStripImage(path, loaded.image)) pixels = *strips;
  std::optional<VImage> native;
  bool storedGray = false;
  std::shared_ptr<const std::vector<float>> nativeTable;
  VImage srgb = toSRGB(path, pixels, options.colorManaged, &native, &storedGray, &nativeTable);
  Image image(std::make_shared<imagedetail::SourceNode>(
      srgb, Rect{0, 0, static_cast<double>(srgb.width()), static_cast<double>(srgb.height())},
      imagedetail::SourceColor(options.colorManaged ? header.profileName : std::nullopt, storedGray), native,
      nativeTable));
  return options.applyOrientation ? image.oriented(header.orientation) : image;
}

Image readThumbnail(const fs::path& path, int maximumPixelSize) {
  ImageReadOptions options;
  options.applyOrientation = true;
  Image image = readImage(path, options);
  // Orientation is already applied, so these sides are those the viewer sees. Smaller images, and
  // a limit of 0 or less, keep their size.
  const Rect e = image.extent();
  const double longer = std::max(e.width, e.height);
  if (maximumPixelSize > 0 && longer > maximumPixelSize) {
    // Whole-pixel sizes, so the thumbnail has no half-covered edge.
    const double s = maximumPixelSize / longer;
    const double w = std::max(1.0, std::round(e.width * s)), h = std::max(1.0, std::round(e.height * s));
    // The first factor scales the height and the second corrects the width for rounding. For 4000
    // × 3001 and a limit of 1000, the target is 1000 × 750, so the factors are 750/3001 and 0.25 ÷
    // (750/3001), about 1.0003.
    image = image.lanczosScaled(h / e.height, (w / e.width) / (h / e.height));
  }
  // A reduction reads many source rows for each row it makes; with every
  // thread holding its own, a whole-machine pool would cost tens of
  // megabytes for a preview of a few.
  RenderOptions render;
  render.maximumThreads = 4;
  // The render happens here, so a file that fails to decode throws from this call and not when the
  // thumbnail is first drawn.
  return Image::fromBitmap(ImageContext(WorkingSpace::sRGB).render(image, PixelFormat::rgba16, render)).withSourceOf(image);
}

ImageRaster readImageRaster(const fs::path& path) {
  const Loaded loaded = open(path);
  const ImageHeader header = headerOf(path, loaded.format, loaded.image);
  VImage image = loaded.image;
  if (image.coding() != VIPS_CODING_NONE)
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The image " + quoted(path) + " stores its samples in a packed form that cannot be read as stored.");
  ImageRaster raster;
  raster.width = image.width();
  raster.height = image.height();
  raster.colorComponents = header.colorComponents;
  raster.imageBitsPerComponent = header.bitsPerComponent;
  raster.profileName = header.profileName;
  // CMYK, with four components, stops here, because a conversion would not return the samples as
  // stored.
  if (header.colorComponents != 1 && header.colorComponents != 3)
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The image " + quoted(path) + " has " + std::to_string(header.colorComponents) +
                         " colour components, which cannot be read as gray or RGB.");
  // Depths below 16 are delivered in 8 bits and all others in 16, so 32-bit samples are reduced.
  raster.bitsPerSample = header.bitsPerComponent < 16 ? 8 : 16;
  // Colour gets a fourth channel as filler, always 0, which makes each pixel four samples; the
  // file's own alpha is not returned.
  raster.channels = header.colorComponents == 1 ? 1 : 4;
  return imagedetail::translatingVipsErrors([&] {
    const VipsBandFormat target = raster.bitsPerSample == 16 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
    if (image.format() != target) {
      // Float samples are taken to run from 0 to 1, so 1.0 becomes 65535; 16-bit samples under a
      // recorded depth below 16 are scaled from 65535 down to 255.
      const double max = image.format() == VIPS_FORMAT_USHORT ? 65535.0 : (image.format() == VIPS_FORMAT_UCHAR ? 255.0 : 1.0);
      const double top = target == VIPS_FORMAT_USHORT ? 65535.0 : 255.0;
      image = image.linear(top / max, 0.0).cast(target);
    }
    VImage color = image.extract_band(0, VImage::option()->set("n", header.colorComponents));
    if (raster.channels == 4) color = color.bandjoin_const({0.0}).cast(target);
    std::size_t size = 0;
    // This is where the pixels are actually decoded, so it must stay inside the wrapper that turns
    // libvips errors into ImageError. The buffer belongs to the caller and is freed once copied.
    void* memory = color.write_to_memory(&size);
    raster.data.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return raster;
  });
}

}  // namespace platform
