#include "VelinorApp/CurveMath/InkProfileCoding.hpp"

#include <cmath>

namespace app {

namespace {

using Kind = platform::DecodingError::Kind;
using json = nlohmann::json;

[[noreturn]] void missing(const std::string& key) {
  throw platform::DecodingError(Kind::keyNotFound, key, "The data is missing the key \"" + key + "\".");
}

[[noreturn]] void mismatch(const std::string& key, const std::string& expected) {
  throw platform::DecodingError(Kind::typeMismatch, key,
                                "The value of \"" + key + "\" is not " + expected + ".");
}

const json& object(const json& value, const std::string& what) {
  if (!value.is_object()) mismatch(what, "an object");
  return value;
}

// The value of a key; null when an optional key is absent or null.
const json* optionalMember(const json& object, const std::string& key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const json& requiredMember(const json& object, const std::string& key) {
  const auto found = object.find(key);
  if (found == object.end()) missing(key);
  return *found;
}

std::string string(const json& value, const std::string& key) {
  if (!value.is_string()) mismatch(key, "a string");
  return value.get<std::string>();
}

std::vector<std::string> strings(const json& value, const std::string& key) {
  if (!value.is_array()) mismatch(key, "an array of strings");
  std::vector<std::string> result;
  for (const auto& element : value) result.push_back(string(element, key));
  return result;
}

std::vector<double> numbers(const json& value, const std::string& key) {
  if (!value.is_array()) mismatch(key, "an array of numbers");
  std::vector<double> result;
  result.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_number()) mismatch(key, "an array of numbers");
    result.push_back(element.get<double>());
  }
  return result;
}

std::vector<std::vector<double>> numberArrays(const json& value, const std::string& key) {
  if (!value.is_array()) mismatch(key, "an array of arrays of numbers");
  std::vector<std::vector<double>> result;
  result.reserve(value.size());
  for (const auto& element : value) result.push_back(numbers(element, key));
  return result;
}

json encodedNumbers(const std::vector<double>& values, const std::string& key) {
  json array = json::array();
  for (double v : values) {
    if (!std::isfinite(v))
      throw InkProfileEncodingError(key, "The value of \"" + key + "\" holds a number JSON cannot store.");
    array.push_back(v);
  }
  return array;
}

json encodedNumberArrays(const std::vector<std::vector<double>>& values, const std::string& key) {
  json array = json::array();
  for (const auto& v : values) array.push_back(encodedNumbers(v, key));
  return array;
}

}  // namespace

std::string rawValue(KCMYInkType type) {
  switch (type) {
    case KCMYInkType::gray: return "gray";
    case KCMYInkType::cyan: return "cyan";
    case KCMYInkType::magenta: return "magenta";
    case KCMYInkType::yellow: return "yellow";
    case KCMYInkType::notUsed: return "notUsed";
  }
  return "notUsed";
}

std::optional<KCMYInkType> kcmyInkTypeFromRawValue(std::string_view raw) {
  for (KCMYInkType type :
       {KCMYInkType::gray, KCMYInkType::cyan, KCMYInkType::magenta, KCMYInkType::yellow, KCMYInkType::notUsed})
    if (raw == rawValue(type)) return type;
  return std::nullopt;
}

json BlendSetting::toJSON() const {
  json result = json::object();
  if (componentName) result["componentName"] = *componentName;
  if (componentPercentages) result["componentPercentages"] = encodedNumbers(*componentPercentages, "componentPercentages");
  return result;
}

BlendSetting BlendSetting::fromJSON(const json& value) {
  object(value, "blendPresets");
  BlendSetting setting;
  if (const json* name = optionalMember(value, "componentName")) setting.componentName = string(*name, "componentName");
  if (const json* p = optionalMember(value, "componentPercentages"))
    setting.componentPercentages = numbers(*p, "componentPercentages");
  return setting;
}

json VLNInkComponent::toJSON() const {
  json result = json::object();
  if (ink) result["ink"] = *ink;
  result["inkList"] = inkList;
  result["quad"] = encodedNumberArrays(quad, "quad");
  result["lab"] = encodedNumberArrays(lab, "lab");
  if (notes) result["notes"] = *notes;
  return result;
}

VLNInkComponent VLNInkComponent::fromJSON(const json& value) {
  object(value, "VLNInkComponents");
  VLNInkComponent component;
  if (const json* ink = optionalMember(value, "ink")) component.ink = string(*ink, "ink");
  component.inkList = strings(requiredMember(value, "inkList"), "inkList");
  component.quad = numberArrays(requiredMember(value, "quad"), "quad");
  component.lab = numberArrays(requiredMember(value, "lab"), "lab");
  if (const json* notes = optionalMember(value, "notes")) component.notes = string(*notes, "notes");
  return component;
}

json VLNInkProfileStruct::toJSON() const {
  json result = json::object();
  if (profileName) result["profileName"] = *profileName;
  json components = json::object();
  for (const auto& [name, component] : VLNInkComponents) components[name] = component.toJSON();
  result["VLNInkComponents"] = components;
  if (inkTypeDict) {
    json types = json::object();
    for (const auto& [ink, type] : *inkTypeDict) types[ink] = rawValue(type);
    result["inkTypeDict"] = types;
  }
  if (blendPresets) {
    json presets = json::object();
    for (const auto& [name, settings] : *blendPresets) {
      json list = json::array();
      for (const auto& setting : settings) list.push_back(setting.toJSON());
      presets[name] = list;
    }
    result["blendPresets"] = presets;
  }
  if (encodedQuad) result["encodedQuad"] = encodedNumberArrays(*encodedQuad, "encodedQuad");
  return result;
}

VLNInkProfileStruct VLNInkProfileStruct::fromJSON(const json& value) {
  object(value, "VLNInkProfileStruct");
  VLNInkProfileStruct profile;
  if (const json* name = optionalMember(value, "profileName")) profile.profileName = string(*name, "profileName");
  const json& components = requiredMember(value, "VLNInkComponents");
  if (!components.is_object()) mismatch("VLNInkComponents", "an object");
  for (const auto& [name, component] : components.items())
    profile.VLNInkComponents[name] = VLNInkComponent::fromJSON(component);
  if (const json* types = optionalMember(value, "inkTypeDict")) {
    if (!types->is_object()) mismatch("inkTypeDict", "an object");
    std::map<std::string, KCMYInkType> dict;
    for (const auto& [ink, type] : types->items()) {
      const auto decoded = kcmyInkTypeFromRawValue(string(type, "inkTypeDict"));
      if (!decoded)
        throw platform::DecodingError(Kind::dataCorrupted, "inkTypeDict",
                                      "The value of \"inkTypeDict\" holds the unknown ink type \"" +
                                          type.get<std::string>() + "\".");
      dict[ink] = *decoded;
    }
    profile.inkTypeDict = std::move(dict);
  }
  if (const json* presets = optionalMember(value, "blendPresets")) {
    if (!presets->is_object()) mismatch("blendPresets", "an object");
    std::map<std::string, std::vector<BlendSetting>> dict;
    for (const auto& [name, settings] : presets->items()) {
      if (!settings.is_array()) mismatch("blendPresets", "an object of arrays");
      for (const auto& setting : settings) dict[name].push_back(BlendSetting::fromJSON(setting));
      dict[name];  // an empty preset stays
    }
    profile.blendPresets = std::move(dict);
  }
  if (const json* quad = optionalMember(value, "encodedQuad")) profile.encodedQuad = numberArrays(*quad, "encodedQuad");
  return profile;
}

std::string encodeJSON(const json& value, bool pretty) { return value.dump(pretty ? 2 : -1); }

json decodeJSON(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    throw platform::DecodingError(Kind::dataCorrupted, "", std::string("The data is not valid JSON: ") + error.what());
  }
}

}  // namespace app
