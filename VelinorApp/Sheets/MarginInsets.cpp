/*
 * Moves four side lengths to and from JSON under matching keys.
 */
#include "VelinorApp/Sheets/MarginInsets.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app {

MarginInsets MarginInsets::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  // The order top, left, bottom, right must follow the member declarations, since the values are
  // assigned by position.
  return {r.required<double>("top"), r.required<double>("left"), r.required<double>("bottom"),
          r.required<double>("right")};
}

nlohmann::json MarginInsets::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("top", top);
  w.set("left", left);
  w.set("bottom", bottom);
  w.set("right", right);
  return w.take();
}

}  // namespace app
