#pragma once
#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The paper and output settings of a sheet; made without arguments, the
// default layout every new sheet starts from (US Letter portrait, 18-point
// printable inset, negative film).
struct SheetLayout {
  Size paperSize{612, 792};
  Rect imageableBounds{18, 18, 576, 756};
  PaperOrientation orientation = PaperOrientation::portrait;
  SheetRenderMode renderMode = SheetRenderMode::negative;
  SheetOutputMode outputMode = SheetOutputMode::negativeFilm;
  double borderInches = 0;  // the layout window sets 0.25 (on) or 0 (off)
  bool showRegistrationMarks = false;
  bool showProfileLabels = false;
  bool mirrorDefault = true;  // mirroring in the negative output mode
  MarginInsets defaultMargins;
  TrimMarkStyle defaultMarkStyle = TrimMarkStyle::none;
  PixelColorMode pixelColorMode = PixelColorMode::grayGamma22;
  std::optional<std::string> colorProfilePath;  // the ICC output profile of appManagedRGB
  SorvaneRenderingIntent colorIntent = SorvaneRenderingIntent::relativeColorimetric;
  bool blackPointCompensation = true;
  bool use16BitOutput = true;
  bool advancedBlackAndWhite = false;
  bool ripCalibration = false;
  bool mirrorPositive = false;  // mirroring in qtrPositive and positivePrint

  // outputMode is qtrPositive or positivePrint.
  bool isPositiveOutput() const;
  // positivePrint with one of the RGB pixel modes.
  bool isColorPositive() const;
  // Bytes of the one-channel print raster at 720 pixels per inch over the
  // whole paper, two per pixel at 16 bits.
  std::int64_t rasterByteCount() const;

  // paperSize, imageableBounds, orientation, renderMode, borderInches and the
  // first three switches are required; the others default when missing or null.
  static SheetLayout fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

}  // namespace app
