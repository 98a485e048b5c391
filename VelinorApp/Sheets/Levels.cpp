/*
 * Moves a levels adjustment to and from JSON under matching keys.
 */
#include "VelinorApp/Sheets/Levels.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app {

Levels Levels::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  // Filled by position: all five are doubles, so a swapped pair would compile and silently
  // exchange values.
  return {r.required<double>("inputBlack"), r.required<double>("inputWhite"), r.required<double>("gamma"),
          r.required<double>("outputBlack"), r.required<double>("outputWhite")};
}

nlohmann::json Levels::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("inputBlack", inputBlack);
  w.set("inputWhite", inputWhite);
  w.set("gamma", gamma);
  w.set("outputBlack", outputBlack);
  w.set("outputWhite", outputWhite);
  return w.take();
}

}  // namespace app
