/*
 * Works out how much room a placed image needs around its frame, and copies, reads and writes such
 * images. The clearance starts from the margins and is then raised for the border, a profile label
 * and a chart caption, each by taking a maximum, so a later step never shrinks an earlier one.
 * Reading and writing use the same keys, so the two methods have to change together.
 */
#include "VelinorApp/Sheets/PlacedImage.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

#include <algorithm>

namespace app {

PlacedImage::PlacedImage(UUID id, std::filesystem::path sourceURL, Rect frame, ImageEdits edits)
    : sourceURL(std::move(sourceURL)), frame(frame), edits(std::move(edits)), id_(id) {}

MarginInsets PlacedImage::clearanceInsets(const SheetLayout& layout, double border) const {
  const double markAllowance = markStyle == TrimMarkStyle::crosshair ? 9 : 0;
  MarginInsets c{std::max(margins.top + markAllowance, border), std::max(margins.left + markAllowance, border),
                 std::max(margins.bottom + markAllowance, border), std::max(margins.right + markAllowance, border)};
  if (layout.showProfileLabels) {
    // The band is added to the larger of border and margin, not to the mark allowance. With
    // crosshair marks, a bottom margin of 10 and no border, the side is 19 so far and becomes
    // max(19, 21 + 10) = 31.
    const double band = markStyle == TrimMarkStyle::crosshair ? 21 : 14;
    double* side = nullptr;
    double margin = 0;
    // The mask brings negative turns into range too: -1 & 3 is 3, the right side.
    switch (rotationQuarterTurns & 3) {
      case 0: side = &c.bottom; margin = margins.bottom; break;
      case 1: side = &c.left; margin = margins.left; break;
      case 2: side = &c.top; margin = margins.top; break;
      default: side = &c.right; margin = margins.right; break;
    }
    *side = std::max(*side, band + std::max({0.0, border, margin}));
  }
  // The caption stays at the bottom whatever the rotation. It shares its room with a label there:
  // 10 + 51 = 61 replaces the 31 and is not added to it.
  if (chartCaption) c.bottom = std::max(c.bottom, margins.bottom + 51);
  return c;
}

PlacedImage PlacedImage::withNewID() const {
  PlacedImage copy = *this;
  copy.id_ = UUID::random();
  return copy;
}

PlacedImage PlacedImage::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  PlacedImage image(r.required<UUID>("id"), r.required<std::filesystem::path>("sourceURL"),
                    r.required<Rect>("frame"));
  image.mirrorOverride = r.optional<bool>("mirrorOverride");
  image.rotationQuarterTurns = r.optional<std::int64_t>("rotationQuarterTurns").value_or(0);
  image.edits = r.required<ImageEdits>("edits");
  image.profile = r.optional<TileProfile>("profile");
  image.margins = r.optional<MarginInsets>("margins").value_or(MarginInsets());
  image.markStyle = r.optional<TrimMarkStyle>("markStyle").value_or(TrimMarkStyle::none);
  image.chartCaption = r.optional<ChartCaption>("chartCaption");
  return image;
}

nlohmann::json PlacedImage::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("id", id_);
  w.set("sourceURL", sourceURL);
  w.set("frame", frame);
  w.set("mirrorOverride", mirrorOverride);
  w.set("rotationQuarterTurns", rotationQuarterTurns);
  w.set("edits", edits);
  w.set("profile", profile);
  w.set("margins", margins);
  w.set("markStyle", markStyle);
  w.set("chartCaption", chartCaption);
  return w.take();
}

}  // namespace app
