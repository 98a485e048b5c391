/*
 * Converts ink profiles to and from JSON, one toJSON and fromJSON pair per struct, with the same
 * keys on both sides. Ink types travel as strings through the two specialisations at the top,
 * which rely on rawValue() and its inverse. The path argument is handed down through the readers
 * and writers so that an error can name the place in the document.
 */
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"

#include "shared/formats/JSONCoding.hpp"

namespace shared::json {

// This must come before the fromJSON code that decodes inkTypeDict, because a specialisation has
// to be declared before its first use.
template <>
struct Decode<app::KCMYInkType> {
  static app::KCMYInkType from(const nlohmann::json& value, const std::string& path) {
    // A value has to decode as a string first and then match a known type; an unknown string
    // throws instead of turning into notUsed.
    const auto type = app::kcmyInkTypeFromRawValue(Decode<std::string>::from(value, path));
    if (!type)
      throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                          "The value of \"" + path + "\" is not an ink type.");
    return *type;
  }
};

template <>
struct Encode<app::KCMYInkType> {
  static nlohmann::json to(app::KCMYInkType value, const std::string&) { return app::rawValue(value); }
};

}  // namespace shared::json

namespace app {

using nlohmann::json;
using shared::json::ObjectReader;
using shared::json::ObjectWriter;

// These strings are what is stored, so renaming one makes profiles that already contain it fail to
// decode.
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
  // Comparing against rawValue() keeps both directions in agreement, letter case included. A new
  // ink type must also be added to this list, or it could be written but not read back.
  for (KCMYInkType type :
       {KCMYInkType::gray, KCMYInkType::cyan, KCMYInkType::magenta, KCMYInkType::yellow, KCMYInkType::notUsed})
    if (raw == rawValue(type)) return type;
  return std::nullopt;
}

json BlendSetting::toJSON(const std::string& path) const {
  ObjectWriter writer(path);
  writer.set("componentName", componentName);
  writer.set("componentPercentages", componentPercentages);
  return writer.take();
}

BlendSetting BlendSetting::fromJSON(const json& value, const std::string& path) {
  const ObjectReader reader(value, path);
  BlendSetting setting;
  setting.componentName = reader.optional<std::string>("componentName");
  setting.componentPercentages = reader.optional<std::vector<double>>("componentPercentages");
  return setting;
}

json VLNInkComponent::toJSON(const std::string& path) const {
  ObjectWriter writer(path);
  writer.set("ink", ink);
  writer.set("inkList", inkList);
  writer.set("quad", quad);
  writer.set("lab", lab);
  writer.set("notes", notes);
  return writer.take();
}

VLNInkComponent VLNInkComponent::fromJSON(const json& value, const std::string& path) {
  const ObjectReader reader(value, path);
  VLNInkComponent component;
  component.ink = reader.optional<std::string>("ink");
  // The ink list and both number tables are read as required, while the name and notes are
  // optional.
  component.inkList = reader.required<std::vector<std::string>>("inkList");
  component.quad = reader.required<std::vector<std::vector<double>>>("quad");
  component.lab = reader.required<std::vector<std::vector<double>>>("lab");
  component.notes = reader.optional<std::string>("notes");
  return component;
}

json VLNInkProfileStruct::toJSON(const std::string& path) const {
  ObjectWriter writer(path);
  writer.set("profileName", profileName);
  writer.set("VLNInkComponents", VLNInkComponents);
  writer.set("inkTypeDict", inkTypeDict);
  writer.set("blendPresets", blendPresets);
  writer.set("encodedQuad", encodedQuad);
  return writer.take();
}

VLNInkProfileStruct VLNInkProfileStruct::fromJSON(const json& value, const std::string& path) {
  const ObjectReader reader(value, path);
  VLNInkProfileStruct profile;
  profile.profileName = reader.optional<std::string>("profileName");
  // Only the components are required; the other four fields are read as optional.
  profile.VLNInkComponents = reader.required<std::map<std::string, VLNInkComponent>>("VLNInkComponents");
  profile.inkTypeDict = reader.optional<std::map<std::string, KCMYInkType>>("inkTypeDict");
  profile.blendPresets = reader.optional<std::map<std::string, std::vector<BlendSetting>>>("blendPresets");
  profile.encodedQuad = reader.optional<std::vector<std::vector<double>>>("encodedQuad");
  return profile;
}

// An indent of -1 makes dump() write everything on one line, while 2 puts entries on their own
// lines. dump() throws if a string is not valid UTF-8.
std::string encodeJSON(const json& value, bool pretty) { return value.dump(pretty ? 2 : -1); }

json decodeJSON(std::string_view text) {
  // The length goes along with the pointer because a string_view need not end in a null character.
  return shared::json::parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace app
