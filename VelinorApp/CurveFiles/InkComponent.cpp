/*
 * Converts one ink component to and from a JSON object with four required members. The path
 * travels with each call, so the error for a bad surface code can name the member's full place in
 * a larger document.
 */
#include "VelinorApp/CurveFiles/InkComponent.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace app {

InkComponent::InkComponent(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader reader(json, path);
  name = reader.required<std::string>("name");
  labArray = reader.required<std::vector<shared::CIELab>>("labArray");
  curveArray = reader.required<std::vector<std::vector<double>>>("curveArray");
  // The integer is checked before it becomes an enum value: 0 to 3 pass, while 4 or -1 throws
  // dataCorrupted naming the member.
  const auto raw = reader.required<std::int64_t>("blackInkType");
  const auto type = mediaTypeFromRawValue(raw);
  if (!type) {
    const std::string key = shared::json::memberPath(path, "blackInkType");
    throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, key,
                                  "The value of \"" + key + "\" is not a paper surface.");
  }
  blackInkType = *type;
}

InkComponent InkComponent::fromJSON(const nlohmann::json& json, const std::string& path) {
  return InkComponent(json, path);
}

nlohmann::json InkComponent::toJSON(const std::string& path) const {
  shared::json::ObjectWriter writer(path);
  writer.set("name", name);
  writer.set("labArray", labArray);
  writer.set("curveArray", curveArray);
  writer.set("blackInkType", static_cast<std::int64_t>(rawValue(blackInkType)));
  return writer.take();
}

}  // namespace app
