/*
 * Encodes bitmaps or rendered images as TIFF, PNG or JPEG, into a file or, for PNG and JPEG, into
 * memory. layoutFor() fixes the sample layout of the output, convertRows() brings pixels into it,
 * and an Encoder takes the rows from the top down and completes the output in finish(). File
 * output goes to a temporary beside the target, which is synced and renamed only after encoding
 * succeeds, so a failure leaves an existing target as it was. Rendered images arrive in strips
 * that a second thread converts and encodes; the encoder is finished only after that thread has
 * ended.
 */
#include "platform/image/ImageWriter.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include "platform/core/Files.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/image/ImageError.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "“" + path.filename().string() + "”"; }

// The reason is put between a colon and a full stop, as in: The image “a.png” could not be
// written: No space left on device. An empty reason leaves just the sentence, so callers pass
// theirs without end punctuation.
[[noreturn]] void writeFailed(const fs::path& path, const std::string& why) {
  throw ImageError(ImageError::Kind::writeFailed, "The image " + quoted(path) + " could not be written" +
                                                      (why.empty() ? "." : ": " + why + "."));
}

// The file's own sample layout.
struct Layout {
  int width = 0, height = 0;
  int channels = 1;
  int bits = 8;
  bool associatedAlpha = false;
  std::optional<double> dpi;
  std::vector<std::uint8_t> profile;
  // Rows are packed without padding, and the encoders step through their input by this value: 100
  // RGB pixels at 16 bits take 100 * 3 * 2 = 600 bytes.
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels * (bits / 8); }
};

// Checks size and format before a temporary file or encoder exists, so bad input throws without
// touching the disk. The premultiplied flag must be the one later given to convertRows(), or the
// alpha tag of a TIFF would not match its samples.
Layout layoutFor(int width, int height, PixelFormat format, BitmapColorSpace space, bool premultiplied,
                 const ImageWriteOptions& options) {
  if (width <= 0 || height <= 0) throw ImageError(ImageError::Kind::emptyImage, "The image has no pixels to write.");
  if (format == PixelFormat::rgbaFloat)
    throw ImageError(ImageError::Kind::unsupportedColorModel, "Float pixels cannot be written to an image file.");
  Layout l;
  l.width = width;
  l.height = height;
  l.channels = channelCount(format);
  l.bits = bytesPerComponent(format) * 8;
  // JPEG output is 8-bit without alpha, so a 16-bit RGBA source becomes 3 channels of 8 bits.
  // Colour is kept as it stands, so premultiplied pixels look as if laid over black.
  if (options.type == ImageFileType::jpeg) {
    l.bits = 8;
    l.channels = isGray(format) ? 1 : 3;
  }
  // TIFF can record that colour is already multiplied by alpha, so its samples stay as they are.
  // PNG defines its alpha as unmultiplied, and convertRows() divides it out instead.
  l.associatedAlpha = options.type == ImageFileType::tiff && l.channels == 4 && premultiplied;
  l.dpi = options.dpi;
  if (options.embedProfile) {
    // The caller's profile wins over the built-in ones, even for gray pixels, and is not checked
    // against the channel count here.
    if (options.iccProfile) l.profile = *options.iccProfile;
    else if (space == BitmapColorSpace::sRGB) l.profile = sRGBProfileData();
    else if (space == BitmapColorSpace::grayGamma22) l.profile = grayGamma22ProfileData();
    if (options.type != ImageFileType::tiff && space == BitmapColorSpace::sRGB && isGray(format) && !options.iccProfile)
      l.profile.clear();  // an RGB profile cannot describe a gray PNG or JPEG
    // The same holds for TIFF: gray samples labelled sRGB get no profile unless the caller
    // supplied one.
    if (options.type == ImageFileType::tiff && space == BitmapColorSpace::sRGB && isGray(format) && !options.iccProfile)
      l.profile.clear();
  }
  return l;
}

// One strip of the bitmap in the file's layout: its own bytes when they
// already are, else converted into `out`.
const std::uint8_t* convertRows(const Bitmap& strip, bool premultiplied, ImageFileType type, const Layout& l,
                                std::vector<std::uint8_t>& out) {
  const int inChannels = channelCount(strip.format);
  const int inBytes = bytesPerComponent(strip.format);
  const bool unpremultiply = type == ImageFileType::png && inChannels == 4 && premultiplied;
  // The result then points into the strip itself, otherwise into `out`, so it is valid only while
  // both stay unchanged. This path also takes the strip's rows to be packed exactly as rowBytes()
  // says.
  if (!unpremultiply && inChannels == l.channels && inBytes * 8 == l.bits) return strip.data.data();
  out.resize(l.rowBytes() * static_cast<std::size_t>(strip.height));
  // Samples pass through the range 0 to 1, which handles both depths alike: 32768 of 65535 becomes
  // 0.50001, then 128 in 8 bits after rounding.
  const double inMax = inBytes == 2 ? 65535.0 : 255.0;
  const double outMax = l.bits == 16 ? 65535.0 : 255.0;
  std::uint8_t* q = out.data();
  for (int y = 0; y < strip.height; ++y) {
    for (int x = 0; x < strip.width; ++x) {
      const double alpha = inChannels == 4 ? strip.component(x, y, 3) / inMax : 1.0;
      for (int c = 0; c < l.channels; ++c) {
        double v = strip.component(x, y, std::min(c, inChannels - 1)) / inMax;
        // A colour of 64 under alpha 128 gives 64 / 128 = 0.5 and is stored as 128. Zero alpha
        // holds no colour to recover and gives 0 rather than a division by zero; the cap at 1
        // catches colour larger than its alpha, which would overflow the sample.
        if (unpremultiply && c < 3) v = alpha > 0 ? std::min(1.0, v / alpha) : 0.0;
        const auto s = static_cast<std::uint32_t>(v * outMax + 0.5);
        // Low byte first, the order in which the TIFF path stores its rows and which
        // png_set_swap() expects to turn round for PNG.
        if (l.bits == 16) {
          *q++ = static_cast<std::uint8_t>(s & 0xFF);
          *q++ = static_cast<std::uint8_t>(s >> 8);
        } else {
          *q++ = static_cast<std::uint8_t>(s);
        }
      }
    }
  }
  return out.data();
}

// Rows come in order from the top, packed as Layout::rowBytes() says, in calls of whatever size.
// finish() is called once after the last row; destroying an encoder without it gives the output
// up. Failures are thrown as ImageError.
class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual void writeRows(const std::uint8_t* rows, int count) = 0;
  virtual void finish() = 0;
};

// ---- TIFF ----------------------------------------------------------------

thread_local std::string tiffMessage;
// libtiff reports errors through a process-wide handler, so the text is kept per thread: the
// thread whose call failed finds its own message when it throws. Text beyond 511 characters is
// cut.
void tiffError(const char*, const char* format, va_list args) {
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  tiffMessage = buffer;
}
void tiffWarning(const char*, const char*, va_list) {}

class TiffEncoder : public Encoder {
 public:
  TiffEncoder(const fs::path& file, const fs::path& shownAs, const Layout& l) : shownAs_(shownAs), layout_(l) {
    // The handlers apply to the whole process, and the static initialiser installs them once even
    // when several threads create encoders together.
    static const bool installed = [] {
      TIFFSetErrorHandler(tiffError);
      TIFFSetWarningHandler(tiffWarning);
      return true;
    }();
    (void)installed;
    tiff_ = TIFFOpen(file.c_str(), "w");
    if (!tiff_) writeFailed(shownAs_, tiffMessage);
    TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(l.width));
    TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(l.height));
    TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(l.bits));
    TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(l.channels));
    TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, l.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // writeStrip() hands over raw bytes that bypass the library's codecs, so any other compression
    // tag would describe data that is not there.
    TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // TIFF readers need to be told what a sample beyond the colour ones means, here alpha, either
    // multiplied into the colour or not.
    if (l.channels == 4 || l.channels == 2) {
      const std::uint16_t extra = l.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tiff_, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const std::size_t rowBytes = l.rowBytes();
    // Strips aim at 64 KiB: 1000 RGBA pixels at 8 bits make 4000-byte rows, so 16 to a strip. A
    // row longer than 65536 bytes would divide to 0 and is given a strip of its own.
    rowsPerStrip_ = static_cast<int>(std::max<std::size_t>(1, 65536 / rowBytes));
    TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rowsPerStrip_));
    if (l.dpi) {
      TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(*l.dpi));
      TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(*l.dpi));
      TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (!l.profile.empty())
      TIFFSetField(tiff_, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(l.profile.size()), l.profile.data());
  }
  ~TiffEncoder() override {
    // Null once finish() has closed the file, so there is nothing left to give up.
    if (!tiff_) return;
    // Unfinished: the file is removed, so its directory is not written
    // (closing would flush it, which makes cancelling wait).
    const int fd = TIFFFileno(tiff_);
    // TIFFCleanup() frees the handle without closing the descriptor, which therefore has to be
    // fetched before and closed by hand after.
    TIFFCleanup(tiff_);
    ::close(fd);
  }
  // The file is uncompressed and in the host's byte order, so a strip's
  // bytes are the rows as they come: whole strips go to the file from the
  // caller's rows without the library's copy; only a strip split between two
  // calls is gathered.
  void writeRows(const std::uint8_t* rows, int count) override {
    const std::size_t rowBytes = layout_.rowBytes();
    while (count > 0) {
      // With 16 rows per strip, a call with 20 rows writes 16 directly and gathers 4; a following
      // call with 28 adds 12 to complete that strip, then writes its other 16 directly. Direct
      // writing must wait until nothing is gathered, or strips would land out of order.
      if (gatheredRows_ == 0 && count >= rowsPerStrip_) {
        writeStrip(rows, rowsPerStrip_);
        rows += rowBytes * static_cast<std::size_t>(rowsPerStrip_);
        count -= rowsPerStrip_;
        continue;
      }
      const int n = std::min(count, rowsPerStrip_ - gatheredRows_);
      gathered_.insert(gathered_.end(), rows, rows + rowBytes * static_cast<std::size_t>(n));
      gatheredRows_ += n;
      rows += rowBytes * static_cast<std::size_t>(n);
      count -= n;
      if (gatheredRows_ == rowsPerStrip_) writeGathered();
    }
  }
  void finish() override {
    if (gatheredRows_ > 0) writeGathered();  // the last strip may be shorter
    // TIFFClose() returns no result, so the flush before it is what reveals a failed write, such
    // as on a full disk. The handle is cleared before throwing so the destructor does not free it
    // again.
    const bool ok = TIFFFlush(tiff_) == 1;
    TIFFClose(tiff_);
    tiff_ = nullptr;
    if (!ok) writeFailed(shownAs_, tiffMessage);
  }

 private:
  void writeStrip(const std::uint8_t* rows, int count) {
    const auto bytes = static_cast<tmsize_t>(layout_.rowBytes() * static_cast<std::size_t>(count));
    // Strips are numbered in the order written, which is why rows must arrive from the top. A
    // short count is treated as failure too.
    if (TIFFWriteRawStrip(tiff_, strip_++, const_cast<std::uint8_t*>(rows), bytes) != bytes)
      writeFailed(shownAs_, tiffMessage);
  }
  void writeGathered() {
    writeStrip(gathered_.data(), gatheredRows_);
    gathered_.clear();
    gatheredRows_ = 0;
  }

  fs::path shownAs_;
  Layout layout_;
  TIFF* tiff_ = nullptr;
  int rowsPerStrip_ = 1;
  std::uint32_t strip_ = 0;
  std::vector<std::uint8_t> gathered_;
  int gatheredRows_ = 0;
};

// ---- PNG -----------------------------------------------------------------

struct PngState {
  // Destination is either `file` or `memory`; when `memory` is set it takes precedence.
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  std::vector<std::uint8_t>* memory = nullptr;
};

void pngToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void pngFlush(png_structp) {}

// Each libpng call sits behind its own setjmp; nothing with a destructor lives
// in these frames.
bool pngBegin(PngState* s, const Layout* l) {
  // With no error functions given, libpng's own handler jumps to png_jmpbuf(), which the setjmp
  // calls below turn into a false result.
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!s->png) return false;
  s->info = png_create_info_struct(s->png);
  if (!s->info) return false;
  if (setjmp(png_jmpbuf(s->png))) return false;
  if (s->memory) png_set_write_fn(s->png, s->memory, pngToMemory, pngFlush);
  else png_init_io(s->png, s->file);
  const int type = l->channels == 1 ? PNG_COLOR_TYPE_GRAY : (l->channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA);
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(l->width), static_cast<png_uint_32>(l->height), l->bits,
               type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (l->dpi) {
    // PNG stores pixels per metre: 300 dpi is 300 / 0.0254 = 11811.02, rounded to 11811.
    const auto ppm = static_cast<png_uint_32>(*l->dpi / 0.0254 + 0.5);
    png_set_pHYs(s->png, s->info, ppm, ppm, PNG_RESOLUTION_METER);
  }
  if (!l->profile.empty())
    png_set_iCCP(s->png, s->info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, l->profile.data(),
                 static_cast<png_uint_32>(l->profile.size()));
  // Writes the chunks set so far, so resolution and profile must come before it. The byte swap
  // comes after, as libpng wants for transformations; PNG stores 16-bit samples high byte first,
  // while the rows hold them low byte first.
  png_write_info(s->png, s->info);
  if (l->bits == 16) png_set_swap(s->png);
  return true;
}

bool pngRows(PngState* s, const std::uint8_t* rows, int count, std::size_t rowBytes) {
  // The jump target set in pngBegin() died when that function returned, so every function calling
  // into libpng must set a fresh one.
  if (setjmp(png_jmpbuf(s->png))) return false;
  for (int i = 0; i < count; ++i) png_write_row(s->png, rows + rowBytes * static_cast<std::size_t>(i));
  return true;
}

bool pngEnd(PngState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_write_end(s->png, s->info);
  return true;
}

class PngEncoder : public Encoder {
 public:
  PngEncoder(std::FILE* file, std::vector<std::uint8_t>* memory, const fs::path& shownAs, const Layout& l)
      : shownAs_(shownAs), layout_(l) {
    state_.file = file;
    state_.memory = memory;
    if (!pngBegin(&state_, &layout_)) writeFailed(shownAs_, "the PNG encoder failed");
  }
  ~PngEncoder() override { png_destroy_write_struct(&state_.png, &state_.info); }
  void writeRows(const std::uint8_t* rows, int count) override {
    if (!pngRows(&state_, rows, count, layout_.rowBytes())) writeFailed(shownAs_, "the PNG encoder failed");
  }
  void finish() override {
    if (!pngEnd(&state_)) writeFailed(shownAs_, "the PNG encoder failed");
  }

 private:
  fs::path shownAs_;
  Layout layout_;
  PngState state_;
};

// ---- JPEG ----------------------------------------------------------------

struct JpegError {
  // Must stay the first member: jpegExit() gets a pointer to the manager and casts it to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's default handler ends the process; jumping back lets the jpegBegin(), jpegRows() or
// jpegEnd() in progress return false. An error handler may not return to the library.
void jpegExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

struct JpegState {
  jpeg_compress_struct info{};
  JpegError error{};
  // Allocated by libjpeg for memory output and released with free() by JpegEncoder; unused when
  // writing to a file.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;
};

bool jpegBegin(JpegState* s, std::FILE* file, bool toMemory, const Layout* l, int quality) {
  // The error manager and the jump target must be in place before jpeg_create_compress(), which
  // can already report an error.
  s->info.err = jpeg_std_error(&s->error.manager);
  s->error.manager.error_exit = jpegExit;
  s->error.manager.output_message = jpegMessage;
  if (setjmp(s->error.jump)) return false;
  jpeg_create_compress(&s->info);
  s->created = true;
  if (toMemory) jpeg_mem_dest(&s->info, &s->buffer, &s->size);
  else jpeg_stdio_dest(&s->info, file);
  s->info.image_width = static_cast<JDIMENSION>(l->width);
  s->info.image_height = static_cast<JDIMENSION>(l->height);
  s->info.input_components = l->channels;
  s->info.in_color_space = l->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Picks its settings from in_color_space, so that is set first; it also resets quality tables
  // and density, so those are set after.
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, quality, TRUE);
  if (l->dpi) {
    s->info.write_JFIF_header = TRUE;
    s->info.density_unit = 1;
    s->info.X_density = static_cast<UINT16>(*l->dpi + 0.5);
    s->info.Y_density = static_cast<UINT16>(*l->dpi + 0.5);
  }
  jpeg_start_compress(&s->info, TRUE);
  // The profile goes into markers that libjpeg accepts only between the start of compression and
  // the first scanline.
  if (!l->profile.empty())
    jpeg_write_icc_profile(&s->info, l->profile.data(), static_cast<unsigned int>(l->profile.size()));
  return true;
}

bool jpegRows(JpegState* s, const std::uint8_t* rows, int count, std::size_t rowBytes) {
  if (setjmp(s->error.jump)) return false;
  for (int i = 0; i < count; ++i) {
    JSAMPROW row = const_cast<JSAMPROW>(rows + rowBytes * static_cast<std::size_t>(i));
    jpeg_write_scanlines(&s->info, &row, 1);
  }
  return true;
}

bool jpegEnd(JpegState* s) {
  if (setjmp(s->error.jump)) return false;
  jpeg_finish_compress(&s->info);
  return true;
}

class JpegEncoder : public Encoder {
 public:
  JpegEncoder(std::FILE* file, std::vector<std::uint8_t>* memory, const fs::path& shownAs, const Layout& l, double quality)
      : shownAs_(shownAs), layout_(l), memory_(memory) {
    // Maps 0 to 1 onto libjpeg's 1 to 100: 0.85 gives 85, while 0 is raised to 1 and anything
    // above 1 is held at 100.
    const int q = std::max(1, std::min(100, static_cast<int>(quality * 100 + 0.5)));
    if (!jpegBegin(&state_, file, memory != nullptr, &layout_, q)) writeFailed(shownAs_, "the JPEG encoder failed");
  }
  ~JpegEncoder() override {
    if (state_.created) jpeg_destroy_compress(&state_.info);
    std::free(state_.buffer);
  }
  void writeRows(const std::uint8_t* rows, int count) override {
    if (!jpegRows(&state_, rows, count, layout_.rowBytes())) writeFailed(shownAs_, "the JPEG encoder failed");
  }
  void finish() override {
    if (!jpegEnd(&state_)) writeFailed(shownAs_, "the JPEG encoder failed");
    // libjpeg settles the buffer's address and size only when compression finishes, so the bytes
    // cannot be copied earlier.
    if (memory_) memory_->assign(state_.buffer, state_.buffer + state_.size);
  }

 private:
  fs::path shownAs_;
  Layout layout_;
  std::vector<std::uint8_t>* memory_;
  JpegState state_;
};

// ---- the temporary file beside the target ---------------------------------

class TemporaryBeside {
 public:
  // The temporary shares the target's folder because rename() replaces a file in one step only
  // within a file system. A bare file name means the current folder.
  explicit TemporaryBeside(const fs::path& target) : target_(target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") writeFailed(target, "the name is not a file name");
    sweepStalePartialFiles(folder);
    // For photo.png the pattern is .photo.png.XXXXXX, whose X's mkostemp() replaces in place.
    // Cutting the name at 200 bytes keeps the longer temporary name at 208 or fewer, within the
    // usual limit of 255.
    std::string pattern = (folder / ("." + name.substr(0, 200) + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) writeFailed(target, std::strerror(errno));
    ::close(fd);
    path_ = pattern;
  }
  ~TemporaryBeside() {
    if (!committed_) ::unlink(path_.c_str());
  }
  const fs::path& path() const { return path_; }
  // Call only when the encoder and its file are closed. The data is synced before the rename, so
  // after a crash the target's name should not lead to contents that never reached the disk.
  void commit() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      // Saved because close() may overwrite errno.
      const int failure = errno;
      if (fd >= 0) ::close(fd);
      writeFailed(target_, std::strerror(failure));
    }
    ::close(fd);
    // Keep the permissions of a file we replace.
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0) ::chmod(path_.c_str(), existing.st_mode & 07777);
    else {
      // mkostemp() creates files readable by their owner alone, so a new file gets the usual mode
      // instead: a umask of 022 gives 0644. The umask can be read only by setting it, hence the
      // second call to restore it.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(path_.c_str(), 0666 & ~mask);
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) writeFailed(target_, std::strerror(errno));
    // The temporary name is gone after the rename, so the destructor has nothing to remove.
    committed_ = true;
  }

 private:
  fs::path target_, path_;
  bool committed_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// Runs `produce` (which hands strips to the encoder) into a temporary file and
// renames it over `path` when everything succeeded.
template <class Produce>
void writeThroughTemporary(const fs::path& path, const Layout& layout, const ImageWriteOptions& options, Produce&& produce) {
  // Declared outside the block so that, on an exception, encoder and file are closed before the
  // temporary is unlinked.
  TemporaryBeside temporary(path);
  {
    // Declared before the encoder, hence destroyed after it, since PNG and JPEG encoders write
    // through this handle. It stays null for TIFF, which opens the path itself.
    std::unique_ptr<std::FILE, FileCloser> file;
    std::unique_ptr<Encoder> encoder;
    if (options.type == ImageFileType::tiff) {
      encoder = std::make_unique<TiffEncoder>(temporary.path(), path, layout);
    } else {
      file.reset(std::fopen(temporary.path().c_str(), "wb"));
      if (!file) writeFailed(path, std::strerror(errno));
      if (options.type == ImageFileType::png) encoder = std::make_unique<PngEncoder>(file.get(), nullptr, path, layout);
      else encoder = std::make_unique<JpegEncoder>(file.get(), nullptr, path, layout, options.jpegQuality);
    }
    produce(*encoder);
    encoder->finish();
    encoder.reset();
    if (file) {
      const bool ok = std::fflush(file.get()) == 0 && !std::ferror(file.get());
      // Ownership is released so that the result of fclose() can be checked; the last buffered
      // bytes may fail only here.
      std::FILE* raw = file.release();
      if (std::fclose(raw) != 0 || !ok) writeFailed(path, std::strerror(errno));
    }
  }
  temporary.commit();
}

// Hands strips to the encoder on a thread of its own, so a file is written
// while the library renders the next strip. At most one strip waits.
class OverlappedRows {
 public:
  OverlappedRows(Encoder& encoder, const Layout& layout, ImageFileType type)
      : encoder_(encoder), layout_(layout), type_(type), worker_([this] { run(); }) {}
  OverlappedRows(const OverlappedRows&) = delete;
  OverlappedRows& operator=(const OverlappedRows&) = delete;
  // Left without finish(): the file is given up, a waiting strip with it.
  ~OverlappedRows() { stop(true); }

  // Takes the strip's bytes and leaves it those of the strip written last.
  void push(Bitmap& strip) {
    std::unique_lock lock(mutex_);
    // Also wakes on failure, because the worker has then ended and no strip would be taken any
    // more. An encoding error thus surfaces at the next push() or at finish(), not at the push
    // that caused it.
    changed_.wait(lock, [&] { return !pending_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    slot_.width = strip.width;
    slot_.height = strip.height;
    slot_.format = strip.format;
    slot_.colorSpace = strip.colorSpace;
    slot_.premultiplied = strip.premultiplied;
    slot_.data.swap(strip.data);
    pending_ = true;
    changed_.notify_all();
  }
  // Waits until the last strip is written; the encoder's failure, if any.
  void finish() {
    stop(false);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // With done_ alone the worker still writes a waiting strip before it ends; abandoning makes it
  // drop that strip. A second call, as from the destructor after finish(), finds nothing to join.
  void stop(bool abandon) {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      if (abandon) abandoned_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }
  void run() {
    std::vector<std::uint8_t> rows;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return pending_ || done_; });
      if (!pending_ || abandoned_) return;
      // Unlocked while encoding so the renderer can go on. slot_ stays the worker's because
      // pending_ remains true, which holds push() back until the strip is done.
      lock.unlock();
      std::exception_ptr failure;
      try {
        // In pieces, so a file given up stops being written soon.
        const std::uint8_t* bytes = convertRows(slot_, true, type_, layout_, rows);
        constexpr int piece = 64;
        // A strip of 150 rows goes out as 64, 64 and 22, with the abandoned flag looked at before
        // each piece.
        for (int done = 0; done < slot_.height && !abandoned_; done += piece)
          encoder_.writeRows(bytes + layout_.rowBytes() * static_cast<std::size_t>(done),
                             std::min(piece, slot_.height - done));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      pending_ = false;
      changed_.notify_all();
      if (failure) {
        failure_ = failure;
        // The encoder is not used again after a failure.
        return;
      }
    }
  }

  // Held by reference, as is the layout, so both must outlive this object and its thread.
  Encoder& encoder_;
  const Layout& layout_;
  const ImageFileType type_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Bitmap slot_;  // the worker's while pending_
  bool pending_ = false;
  bool done_ = false;
  // Atomic because the worker reads it between pieces without holding the mutex.
  std::atomic<bool> abandoned_{false};
  std::exception_ptr failure_;
  std::thread worker_;  // last: starts once the rest is made
};

}  // namespace

void writeImageFile(const Bitmap& bitmap, const fs::path& path, const ImageWriteOptions& options) {
  const Layout layout = layoutFor(bitmap.width, bitmap.height, bitmap.format, bitmap.colorSpace, bitmap.premultiplied, options);
  // The encoders read height rows without knowing the buffer's length, so a short buffer must be
  // caught before they start.
  if (bitmap.data.size() < bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height))
    throw ImageError(ImageError::Kind::corrupt, "The pixel buffer is smaller than its size says.");
  writeThroughTemporary(path, layout, options, [&](Encoder& encoder) {
    std::vector<std::uint8_t> rows;
    encoder.writeRows(convertRows(bitmap, bitmap.premultiplied, options.type, layout, rows), bitmap.height);
  });
}

// The result is complete only after finish(): PNG bytes are appended as they are produced, while
// JPEG bytes are copied over at the end.
std::vector<std::uint8_t> encodeImage(const Bitmap& bitmap, const ImageWriteOptions& options) {
  if (options.type == ImageFileType::tiff)
    throw ImageError(ImageError::Kind::unsupportedColorModel, "TIFF images are written to files only.");
  const Layout layout = layoutFor(bitmap.width, bitmap.height, bitmap.format, bitmap.colorSpace, bitmap.premultiplied, options);
  if (bitmap.data.size() < bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height))
    throw ImageError(ImageError::Kind::corrupt, "The pixel buffer is smaller than its size says.");
  std::vector<std::uint8_t> out, rows;
  // Serves only as the name shown in error messages; no such file is made.
  const fs::path shownAs = options.type == ImageFileType::png ? "image.png" : "image.jpg";
  std::unique_ptr<Encoder> encoder;
  if (options.type == ImageFileType::png) encoder = std::make_unique<PngEncoder>(nullptr, &out, shownAs, layout);
  else encoder = std::make_unique<JpegEncoder>(nullptr, &out, shownAs, layout, options.jpegQuality);
  encoder->writeRows(convertRows(bitmap, bitmap.premultiplied, options.type, layout, rows), bitmap.height);
  encoder->finish();
  return out;
}

void writeImageFile(const ImageContext& context, const Image& image, PixelFormat format, const fs::path& path,
                    const ImageWriteOptions& options, const RenderOptions& renderOptions) {
  const Rect region = renderOptions.region ? renderOptions.region->standardized() : image.extent();
  // Checked before the size is converted to int, for which an infinite extent has no meaningful
  // value.
  if (region.isInfinite())
    throw ImageError(ImageError::Kind::infiniteExtent, "The image has no bounds; crop it before rendering.");
  const Rect whole = region.integral();
  const BitmapColorSpace space = isGray(format) ? BitmapColorSpace::grayGamma22 : BitmapColorSpace::sRGB;
  // Rendered strips are taken as premultiplied, here and in OverlappedRows::run(); the two must
  // agree.
  const Layout layout = layoutFor(static_cast<int>(whole.width), static_cast<int>(whole.height), format, space, true, options);
  // Nothing keeps the whole raster here, so strips stay small: about 2 MiB of
  // output pixels per strip (the library renders on ahead of them, so their
  // size does not limit its threads).
  RenderOptions strips = renderOptions;
  // A row count set by the caller is kept. Otherwise 4000 pixels of 4 bytes give 2097152 / 16000 =
  // 131 rows, and very wide images still get at least 16.
  if (!strips.rowsPerStrip)
    strips.rowsPerStrip = static_cast<int>(std::max<long long>(
        16, (2LL << 20) / (static_cast<long long>(bytesPerPixel(format)) * std::max(1, layout.width))));
  writeThroughTemporary(path, layout, options, [&](Encoder& encoder) {
    OverlappedRows rows(encoder, layout, options.type);
    // The strip's second argument is ignored: rows are appended as they come, so strips must
    // arrive from the top without gaps. If rendering throws, `rows` is destroyed first and joins
    // its thread before the encoder goes away.
    context.renderStripsHandingOver(image, format, [&](Bitmap& strip, int) { rows.push(strip); }, strips);
    rows.finish();
  });
}

}  // namespace platform
