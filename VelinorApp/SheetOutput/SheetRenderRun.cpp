/*
 * Keeps the state of one render at a time and saves a finished sheet to disk. A run goes from
 * begin through any number of progress and cancel calls to finish, which frees it for the next.
 * saveSheetFile knows nothing of the run: it learns of a cancel from the token published for its
 * own thread, so the caller has to publish the run's token around it, as withPublishedToken does.
 */
#include "VelinorApp/SheetOutput/SheetRenderRun.hpp"

#include "platform/core/Files.hpp"
#include "platform/image/ImageError.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

bool SheetRenderRun::begin() {
  if (rendering_) return false;
  rendering_ = true;
  progress_ = 0;
  // A new token for each run, so a cancel of the previous render cannot stop this one.
  token_ = std::make_shared<platform::RenderCancellation>();
  return true;
}

// With the bar at 0.4, a report of 0.3 returns 0.4 again, and one of 1.2 moves it to 1.0.
std::optional<double> SheetRenderRun::progress(double fraction) {
  if (!rendering_) return std::nullopt;
  // NaN leaves the bar where it is.
  if (fraction > progress_) progress_ = std::min(fraction, 1.0);
  return progress_;
}

bool SheetRenderRun::cancel() {
  if (!rendering_ || !token_) return false;
  // This only asks for the stop: rendering_ stays true, and begin keeps refusing, until finish is
  // called.
  token_->cancel();
  return true;
}

// Pass a copy of the token, not the reference token() returns, because token_ is reset before the
// argument is read. A null token counts as not cancelled.
SheetRenderRun::Ending SheetRenderRun::finish(const std::shared_ptr<platform::RenderCancellation>& token,
                                              bool resultInPlace) {
  rendering_ = false;
  token_.reset();
  const bool cancelled = token && token->isCancelled();
  return cancelled && !resultInPlace ? Ending::cancelled : Ending::done;
}

// An index that is neither of the two 8-bit ones, such as -1 for no selection, gives the 16-bit
// TIFF.
NegativeFileFormat SheetSaveFormats::format(int index) {
  if (index == png8Index) return NegativeFileFormat::png8;
  if (index == tiff8Index) return NegativeFileFormat::tiff8;
  return NegativeFileFormat::tiff16;
}

std::vector<std::string> SheetSaveFormats::allowedTypes(int index) {
  if (index == png8Index) return {"png"};
  return {"tiff", "tif"};
}

std::string SheetSaveFormats::title(int index) {
  if (index == png8Index) return "PNG (8-bit)";
  if (index == tiff8Index) return "8-bit TIFF";
  return "16-bit TIFF";
}

namespace {

bool cancelled() {
  const auto token = platform::RenderCancellation::current();
  return token && token->isCancelled();
}

}  // namespace

SheetSaveOutcome saveSheetFile(SheetRenderer& renderer, SheetDocument document, NegativeFileFormat format,
                               const fs::path& path, const std::optional<std::string>& caption,
                               const SheetRenderer::Progress& progress) {
  constexpr double ppi = 720;
  auto report = [&](const std::string& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  // The render's own 0 to 1 is squeezed into 0 to 0.95, so its halfway point reports 0.475 and the
  // writing step at 0.96 still moves forward.
  auto raster = renderer.renderFinalSheet(
      std::move(document), SheetSaveFormats::bitsPerComponent(format), caption,
      [&](const std::string& text, double fraction) { report(text, fraction * 0.95); }, ppi);
  // An empty result does not tell why, so the token decides between cancelled and failed.
  if (!raster) return cancelled() ? SheetSaveOutcome::cancelled : SheetSaveOutcome::failed;
  report("Writing file…", 0.96);
  // A cancel can also stop the reading back of the raster.
  const auto stopped = [] { return cancelled() ? SheetSaveOutcome::cancelled : SheetSaveOutcome::failed; };
  if (format == NegativeFileFormat::png8) {
    std::optional<platform::Bitmap> bitmap;
    try {
      bitmap = raster->readRows(0, raster->height());
    } catch (const platform::ImageError&) {
      return stopped();
    }
    // Written beside the target first, so a cancel or a failure leaves
    // whatever was at path untouched.
    platform::sweepStalePartialFiles(path.parent_path());
    // For "sheet.png" this is ".sheet.png.XXXXXX" in the same folder, which keeps the later rename
    // within one file system.
    std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the X's inside pattern itself, so pattern holds the real name only from
    // here on.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return SheetSaveOutcome::failed;
    // mkstemp makes it private; the image writer keeps the mode it finds.
    ::fchmod(fd, static_cast<mode_t>(platform::newFileMode(path)));
    ::close(fd);
    const fs::path temporary = pattern;
    std::error_code error;
    bool written = false;
    try {
      written = NegativeExporter().write(*bitmap, temporary, format, ppi);
    } catch (const std::exception&) {
      written = false;
    }
    // The last point where a cancel counts. A complete file can only be here because of a cancel;
    // an incomplete one may be either, so stopped() asks the token.
    if (!written || cancelled()) {
      fs::remove(temporary, error);
      return written ? SheetSaveOutcome::cancelled : stopped();
    }
    fs::rename(temporary, path, error);
    if (error) {
      fs::remove(temporary, error);
      return SheetSaveOutcome::failed;
    }
  } else {
    try {
      // The callback answers whether to go on. A false return is taken as a cancel, while an
      // ImageError is reported as a failure.
      if (!raster->saveAs(path, [] { return !cancelled(); })) return SheetSaveOutcome::cancelled;
    } catch (const platform::ImageError&) {
      return SheetSaveOutcome::failed;
    }
  }
  report("Done", 1.0);
  return SheetSaveOutcome::written;
}

}  // namespace app
