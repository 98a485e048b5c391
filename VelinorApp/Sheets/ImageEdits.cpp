/*
 * Tests whether a set of tonal edits is neutral and moves it to and from JSON.
 */
#include "VelinorApp/Sheets/ImageEdits.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app {

bool ImageEdits::isIdentity() const {
  // A present but empty curve, or present default levels, count as neutral here, although
  // operator== tells them apart from absent ones. Edits can therefore be an identity and still
  // differ from neutral().
  return brightness == 0 && contrast == 1 && highlights == 0 && shadows == 0 &&
         (!levels || *levels == Levels()) && (!toneCurve || toneCurve->empty());
}

ImageEdits ImageEdits::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  ImageEdits e;
  e.brightness = r.required<double>("brightness");
  e.contrast = r.required<double>("contrast");
  e.highlights = r.required<double>("highlights");
  e.shadows = r.required<double>("shadows");
  e.levels = r.optional<Levels>("levels");
  e.toneCurve = r.optional<std::vector<Point>>("toneCurve");
  return e;
}

nlohmann::json ImageEdits::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("brightness", brightness);
  w.set("contrast", contrast);
  w.set("highlights", highlights);
  w.set("shadows", shadows);
  w.set("levels", levels);
  w.set("toneCurve", toneCurve);
  return w.take();
}

}  // namespace app
