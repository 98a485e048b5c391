/*
 * Answers questions derived from a sheet's paper and output settings, and converts those settings
 * to and from JSON. The two output tests and the byte count are computed from the current fields
 * on each call, so they need no refreshing after a setting changes. Reading and writing use the
 * same key names, and a layout built from JSON takes its fallbacks from a default-constructed one.
 */
#include "VelinorApp/Sheets/SheetLayout.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

#include <cmath>

namespace app {

namespace {

// Pixels at 720 per inch along one side; a side that is not a positive
// finite length has none.
std::int64_t rasterPixels(double points) {
  // Letter paper's 612 points give 612 / 72 × 720 = 6120 pixels, and its 792 points give 7920.
  const double pixels = std::round(points / 72 * 720);
  // This test must come before the cast: converting NaN, infinity or a double too large for the
  // integer type is undefined. A side so short that it rounds to 0 pixels also ends here.
  if (!std::isfinite(pixels) || pixels <= 0 || pixels > 1e12) return 0;
  return static_cast<std::int64_t>(pixels);
}

}  // namespace

bool SheetLayout::isPositiveOutput() const {
  return outputMode == SheetOutputMode::qtrPositive || outputMode == SheetOutputMode::positivePrint;
}

bool SheetLayout::isColorPositive() const {
  // An RGB pixel mode alone is not enough: with qtrPositive the answer is false whatever
  // pixelColorMode holds.
  return outputMode == SheetOutputMode::positivePrint && pixelColorMode != PixelColorMode::grayGamma22;
}

std::int64_t SheetLayout::rasterByteCount() const {
  // The default layout gives 6120 × 7920 × 2 = 96,940,800 bytes, or half that at 8 bits. If either
  // side yields 0 pixels, the whole count is 0.
  return rasterPixels(paperSize.width) * rasterPixels(paperSize.height) * (use16BitOutput ? 2 : 1);
}

SheetLayout SheetLayout::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  // Fallbacks are read from this instance, so the member initialisers in the header remain the one
  // place where default values are set.
  const SheetLayout defaults;
  SheetLayout l;
  l.paperSize = r.required<Size>("paperSize");
  l.imageableBounds = r.required<Rect>("imageableBounds");
  l.orientation = r.required<PaperOrientation>("orientation");
  l.renderMode = r.required<SheetRenderMode>("renderMode");
  l.outputMode = r.optional<SheetOutputMode>("outputMode").value_or(defaults.outputMode);
  l.borderInches = r.required<double>("borderInches");
  l.showRegistrationMarks = r.required<bool>("showRegistrationMarks");
  l.showProfileLabels = r.required<bool>("showProfileLabels");
  l.mirrorDefault = r.required<bool>("mirrorDefault");
  l.defaultMargins = r.optional<MarginInsets>("defaultMargins").value_or(defaults.defaultMargins);
  l.defaultMarkStyle = r.optional<TrimMarkStyle>("defaultMarkStyle").value_or(defaults.defaultMarkStyle);
  l.pixelColorMode = r.optional<PixelColorMode>("pixelColorMode").value_or(defaults.pixelColorMode);
  // No fallback is needed here, since an empty optional is already the default.
  l.colorProfilePath = r.optional<std::string>("colorProfilePath");
  l.colorIntent = r.optional<SorvaneRenderingIntent>("colorIntent").value_or(defaults.colorIntent);
  l.blackPointCompensation = r.optional<bool>("blackPointCompensation").value_or(defaults.blackPointCompensation);
  l.use16BitOutput = r.optional<bool>("use16BitOutput").value_or(defaults.use16BitOutput);
  l.advancedBlackAndWhite = r.optional<bool>("advancedBlackAndWhite").value_or(defaults.advancedBlackAndWhite);
  l.ripCalibration = r.optional<bool>("ripCalibration").value_or(defaults.ripCalibration);
  l.mirrorPositive = r.optional<bool>("mirrorPositive").value_or(defaults.mirrorPositive);
  return l;
}

// Each key must match the one fromJSON reads. A new field has to be added to both functions, while
// the defaulted operator== picks it up by itself.
nlohmann::json SheetLayout::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("paperSize", paperSize);
  w.set("imageableBounds", imageableBounds);
  w.set("orientation", orientation);
  w.set("renderMode", renderMode);
  w.set("outputMode", outputMode);
  w.set("borderInches", borderInches);
  w.set("showRegistrationMarks", showRegistrationMarks);
  w.set("showProfileLabels", showProfileLabels);
  w.set("mirrorDefault", mirrorDefault);
  w.set("defaultMargins", defaultMargins);
  w.set("defaultMarkStyle", defaultMarkStyle);
  w.set("pixelColorMode", pixelColorMode);
  w.set("colorProfilePath", colorProfilePath);
  w.set("colorIntent", colorIntent);
  w.set("blackPointCompensation", blackPointCompensation);
  w.set("use16BitOutput", use16BitOutput);
  w.set("advancedBlackAndWhite", advancedBlackAndWhite);
  w.set("ripCalibration", ripCalibration);
  w.set("mirrorPositive", mirrorPositive);
  return w.take();
}

}  // namespace app
