/*
 * Reads and writes lists of ink components under a top-level key. The JSON form and the archive
 * form share the same two helpers and differ in the key and in the archive being the JSON text as
 * bytes. The value transformer wraps the archive form and turns a decoding failure into an empty
 * optional.
 */
#include "VelinorApp/CurveFiles/InkComponents.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace app {

namespace {

std::vector<InkComponent> decodeList(const nlohmann::json& json, const char* key) {
  const shared::json::ObjectReader reader(json, "");
  if (!reader.contains(key))
    throw platform::DecodingError(platform::DecodingError::Kind::keyNotFound, key,
                                  std::string("The member \"") + key + "\" is missing.");
  const auto& list = json.at(key);
  // Without this test an object would pass into the loop, which would walk its member values as if
  // they were list elements.
  if (!list.is_array()) shared::json::mismatch(key, "a list");
  std::vector<InkComponent> components;
  std::size_t index = 0;
  // The index goes into each element's path, so an error tells which component is at fault. One
  // bad component throws and the whole list is given up.
  for (const auto& element : list)
    components.push_back(InkComponent::fromJSON(element, shared::json::elementPath(key, index++)));
  return components;
}

nlohmann::json encodeList(const std::vector<InkComponent>& components, const char* key) {
  nlohmann::json list = nlohmann::json::array();
  std::size_t index = 0;
  for (const auto& component : components) list.push_back(component.toJSON(shared::json::elementPath(key, index++)));
  nlohmann::json object = nlohmann::json::object();
  object[key] = std::move(list);
  return object;
}

}  // namespace

InkComponents InkComponents::fromJSON(const nlohmann::json& json) {
  InkComponents result;
  result.profiles = decodeList(json, "profiles");
  return result;
}

nlohmann::json InkComponents::toJSON() const { return encodeList(profiles, "profiles"); }

InkComponents InkComponents::fromArchive(const std::vector<std::uint8_t>& archive) {
  InkComponents result;
  result.profiles = decodeList(shared::json::parse(archive.data(), archive.size()), "inkComponents");
  return result;
}

std::vector<std::uint8_t> InkComponents::archived() const {
  const std::string text = encodeList(profiles, "inkComponents").dump();
  return {text.begin(), text.end()};
}

std::optional<InkComponents> InkComponentsValueTransformer::transformedValue(const std::vector<std::uint8_t>& archive) {
  // Decoding errors alone become none; other exceptions pass on to the caller.
  try {
    return InkComponents::fromArchive(archive);
  } catch (const platform::DecodingError&) {
    return std::nullopt;
  }
}

std::vector<std::uint8_t> InkComponentsValueTransformer::reverseTransformedValue(const InkComponents& components) {
  return components.archived();
}

}  // namespace app
