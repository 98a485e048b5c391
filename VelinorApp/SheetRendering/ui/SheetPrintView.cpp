/*
 * Paints a raster onto one print page through a QPainter, a band of rows at a time. Both views'
 * draw methods end in blitBanded, which walks the band plan, asks a reader for the rows of each
 * band and draws them at the band's place, turned from y-up points to Qt's y-down. The sheet
 * view's reader fetches rows from its raster and hands out copies, while the unmanaged view's
 * reader wraps the bitmap it holds. The paper height for the turn comes from the attached
 * operation, so attach has to precede drawing for the panel's paper to count.
 */
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"

#include <QColorSpace>
#include <QPainter>

#include <exception>

#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"

namespace app {

using platform::PrintRect;

namespace {

// A format without a Qt counterpart becomes Format_Invalid, which bandImage turns into a null
// image and blitBanded into a failed band. Colours with alpha are taken as already premultiplied.
QImage::Format qtFormat(platform::PixelFormat format) {
  switch (format) {
    case platform::PixelFormat::gray8: return QImage::Format_Grayscale8;
    case platform::PixelFormat::gray16: return QImage::Format_Grayscale16;
    case platform::PixelFormat::rgb8: return QImage::Format_RGB888;
    case platform::PixelFormat::rgba8: return QImage::Format_RGBA8888_Premultiplied;
    case platform::PixelFormat::rgba16: return QImage::Format_RGBA64_Premultiplied;
    default: return QImage::Format_Invalid;
  }
}

// The rectangle's upper edge becomes its distance from the top of the paper: on paper 792 high, y
// 100 and height 200 give maxY 300 and a Qt y of 492.
QRectF onPaper(const PrintRect& r, double paperHeight) { return {r.x, paperHeight - r.maxY(), r.width, r.height}; }

}  // namespace

QImage bandImage(const platform::Bitmap& bitmap, int firstRow, int rows, bool taggedSRGB) {
  const QImage::Format format = qtFormat(bitmap.format);
  // A range that leaves the bitmap gives a null image: with 100 rows, 10 rows from row 90 pass and
  // 11 do not.
  if (format == QImage::Format_Invalid || firstRow < 0 || rows <= 0 || firstRow + rows > bitmap.height) return {};
  // The bitmap's own stride is passed because QImage would otherwise assume rows aligned to 32
  // bits and shear the picture.
  QImage image(bitmap.row(firstRow), bitmap.width, rows, static_cast<qsizetype>(bitmap.bytesPerRow()), format);
  if (taggedSRGB) image.setColorSpace(QColorSpace::SRgb);
  return image;
}

int blitBanded(QPainter& painter, int width, int height, const BandReader& read, int bandHeight,
               const PrintRect& destination, double paperHeight) {
  // The print system's PDF would otherwise carry the raster as JPEG.
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  // Decides just whether the summary line is logged; an image in one piece goes through the same
  // loop.
  const bool banded = isBanded(width, height, bandHeight, destination);
  int drawn = 0, failed = 0;
  for (const PrintBand& band : bandPlan(width, height, bandHeight, destination)) {
    const auto image = read(band.firstRow, band.rows);
    // A missing band leaves a gap at its own place and the later bands are still drawn, so a
    // return value below the plan's band count means an incomplete page.
    if (!image || image->isNull()) {
      ++failed;
      continue;
    }
    painter.drawImage(onPaper(band.destination, paperHeight), *image);
    ++drawn;
  }
  if (banded) sheetOutputLog().info(bandedBlitLine(drawn, failed));
  return drawn;
}

BandReader rasterBandReader(std::shared_ptr<const SheetRaster> raster, bool taggedSRGB) {
  // The reader shares ownership of the raster, so it can outlive the view that made it.
  return [raster = std::move(raster), taggedSRGB](int first, int rows) -> std::optional<QImage> {
    try {
      const platform::Bitmap band = raster->readRows(first, rows);
      // The bitmap holds just the requested rows, so the image starts at its row 0, not at first.
      return bandImage(band, 0, rows, taggedSRGB).copy();  // the bytes go with the bitmap
    } catch (const std::exception& error) {
      sheetOutputLog().error(std::string("SheetPrintView: band not read — ") + error.what());
      return std::nullopt;
    }
  };
}

double RasterPrintView::paperHeight() const {
  // Without an operation the paper ends at the view's top, as in its PDF.
  const auto* info = printInfo();
  return info ? info->paperSize.height : frame_.maxY();
}

// ---- SheetPrintView

SheetPrintView::SheetPrintView(std::shared_ptr<const SheetRaster> image, platform::PrintSize pageSize, bool taggedSRGB)
    : RasterPrintView({0, 0, pageSize.width, pageSize.height}), image_(std::move(image)), taggedSRGB_(taggedSRGB) {}

std::unique_ptr<SheetPrintView> SheetPrintView::make(std::shared_ptr<const SheetRaster> image,
                                                     platform::PrintSize pageSize, PixelColorMode pixelColorMode) {
  if (!image) return nullptr;
  logSheetPrintViewMade(image->width(), image->height(), pageSize);
  // The format is read here because image is moved from in the next statement.
  const bool tagged = printsTaggedSRGB(image->format(), pixelColorMode);
  return std::unique_ptr<SheetPrintView>(new SheetPrintView(std::move(image), pageSize, tagged));
}

// The page rectangle is just logged; the whole image is laid out over frame_ whatever part is
// asked for.
void SheetPrintView::draw(QPainter& painter, const PrintRect& page) {
  if (const auto* info = printInfo()) logPrintPageCheck(info->paperSize, {frame_.width, frame_.height});
  logSheetPrintViewDraw(page, frame_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  blitBanded(painter, image_->width(), image_->height(), rasterBandReader(image_, taggedSRGB_), printBandRows, frame_,
             paperHeight());
}

// ---- UnmanagedImagePrintView

UnmanagedImagePrintView::UnmanagedImagePrintView(platform::Bitmap image, PrintRect frame)
    : RasterPrintView(frame), image_(std::move(image)) {}

// Worked out anew from the current paper on each call, with frame_ left untouched. Each axis
// follows its own flag: a frame 500 wide on paper 612 wide starts at x 56, and one wider than the
// paper starts at a negative x.
PrintRect UnmanagedImagePrintView::bounds() const {
  const auto* info = printInfo();
  if (!info) return frame_;
  PrintRect placed = frame_;
  if (info->horizontallyCentered) placed.x = (info->paperSize.width - frame_.width) / 2;
  if (info->verticallyCentered) placed.y = (info->paperSize.height - frame_.height) / 2;
  return placed;
}

void UnmanagedImagePrintView::draw(QPainter& painter, const PrintRect&) {
  // Nearest neighbour: every device value reaches the page as a device value.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // These images borrow image_'s bytes, which outlast the drawing, so no copy is needed. They stay
  // untagged, so no colour space is attached to the device values.
  const auto read = [this](int first, int rows) -> std::optional<QImage> { return bandImage(image_, first, rows); };
  blitBanded(painter, image_.width, image_.height, read, printBandRows, bounds(), paperHeight());
}

}  // namespace app
