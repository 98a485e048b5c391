/*
 * Settles which profile and process kind apply to an image, gathers the images' clearances, and
 * reads and writes the sheet. Outside positive output the process kind follows from
 * effectiveProfile, so changing that choice changes the kind as well.
 */
#include "VelinorApp/Sheets/SheetDocument.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app {

std::optional<TileProfile> SheetDocument::effectiveProfile(const PlacedImage& image) const {
  // An image without its own profile falls through to the sheet's, which may itself be absent.
  if (layout.outputMode == SheetOutputMode::negativeFilm && image.profile) return image.profile;
  return defaultProfile;
}

ProcessKind SheetDocument::effectiveProcessKind(const PlacedImage& image) const {
  if (layout.isPositiveOutput()) return ProcessKind::positive;
  if (const auto profile = effectiveProfile(image)) return profile->processKind;
  return defaultProcessKind;
}

std::vector<MarginInsets> SheetDocument::imageClearances() const {
  // Inches to points: 0.25 gives 18. A negative or NaN border counts as 0.
  const double border = layout.borderInches > 0 ? 72 * layout.borderInches : 0;
  std::vector<MarginInsets> result;
  result.reserve(images.size());
  // One entry per image, so the index matches images, the pairing flowPack and gridPack expect
  // between sizes and margins.
  for (const PlacedImage& image : images) result.push_back(image.clearanceInsets(layout, border));
  return result;
}

SheetDocument SheetDocument::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  SheetDocument d;
  d.layout = r.required<SheetLayout>("layout");
  d.images = r.required<std::vector<PlacedImage>>("images");
  d.defaultProfile = r.optional<TileProfile>("defaultProfile");
  d.defaultProcessKind = r.required<ProcessKind>("defaultProcessKind");
  return d;
}

nlohmann::json SheetDocument::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("layout", layout);
  w.set("images", images);
  w.set("defaultProfile", defaultProfile);
  w.set("defaultProcessKind", defaultProcessKind);
  return w.take();
}

}  // namespace app
