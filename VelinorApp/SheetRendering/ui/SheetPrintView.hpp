#pragma once
// The one-page print views of a rendered sheet and of an unmanaged raster,
// drawn in bands of rows so the print system never takes the whole raster at
// once.
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/ui/PrintOperation.hpp"

namespace app {

// Rows of an image for one band: none when they cannot be had.
using BandReader = std::function<std::optional<QImage>(int firstRow, int rows)>;

// Draws an image of width × height to fill destination (points, y up, on
// paper of paperHeight): in one piece when it is at most bandHeight rows
// high, else band by band from the top, with the banded-blit line. Returns
// the bands drawn.
int blitBanded(QPainter& painter, int width, int height, const BandReader& read, int bandHeight,
               const platform::PrintRect& destination, double paperHeight);

// Bands read from a sheet raster's file, each with bytes of its own; a band
// that cannot be read is logged and gives none.
BandReader rasterBandReader(std::shared_ptr<const SheetRaster> raster, bool taggedSRGB);

// A QImage over a band of a bitmap's rows, sharing its bytes (the bitmap must
// outlive it); untagged unless tagged is set.
QImage bandImage(const platform::Bitmap& bitmap, int firstRow, int rows, bool taggedSRGB = false);

// The base of both views: a frame in points and, while printing, the
// operation whose paper the view is drawn onto.
class RasterPrintView : public platform::PrintView {
 public:
  platform::PrintRect bounds() const override { return frame_; }
  // The operation that prints this view (its print info at print time).
  void attach(platform::PrintOperation* operation) { operation_ = operation; }

 protected:
  explicit RasterPrintView(platform::PrintRect frame) : frame_(frame) {}
  const platform::PrintInfo* printInfo() const { return operation_ ? &operation_->printInfo() : nullptr; }
  double paperHeight() const;
  platform::PrintRect frame_;
  platform::PrintOperation* operation_ = nullptr;
};

class SheetPrintView : public RasterPrintView {
 public:
  // Writes the view's image line.
  static std::unique_ptr<SheetPrintView> make(std::shared_ptr<const SheetRaster> image, platform::PrintSize pageSize,
                                              PixelColorMode pixelColorMode = PixelColorMode::grayGamma22);
  void draw(QPainter& painter, const platform::PrintRect& page) override;
  const SheetRaster& sheetImage() const { return *image_; }

 private:
  SheetPrintView(std::shared_ptr<const SheetRaster> image, platform::PrintSize pageSize, bool taggedSRGB);
  std::shared_ptr<const SheetRaster> image_;
  bool taggedSRGB_;
};

// A raster of device values at the size of its frame, sampled by nearest
// neighbour; centred on the paper when the print info says so.
class UnmanagedImagePrintView : public RasterPrintView {
 public:
  UnmanagedImagePrintView(platform::Bitmap image, platform::PrintRect frame);
  platform::PrintRect bounds() const override;
  void draw(QPainter& painter, const platform::PrintRect& page) override;
  const platform::Bitmap& image() const { return image_; }

 private:
  platform::Bitmap image_;
};

}  // namespace app
