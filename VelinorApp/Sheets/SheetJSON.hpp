#pragma once
// JSON forms of the sheet's platform values, on the family's strict coding
// (shared/formats/JSONCoding.hpp): a rectangle is [[x, y], [width, height]],
// a size [width, height], a point [x, y], an identifier its upper-case UUID
// text, a file location its `file:` URL text, an enumeration its raw string.
#include "VelinorApp/Sheets/FileURL.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"
#include "VelinorApp/Sheets/UUID.hpp"
#include "shared/formats/JSONCoding.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace app::sheetjson {

// Two numbers [a, b].
std::pair<double, double> numberPair(const nlohmann::json& value, const std::string& path);
nlohmann::json pairJSON(double a, double b, const std::string& path);

// Compact text (no spaces or line breaks). Throws shared::EncodingError for a
// number that is not finite anywhere in the value, or a text that is not UTF-8.
std::string compactText(const nlohmann::json& value);

template <class T>
std::string encode(const T& value) {
  return compactText(value.toJSON(""));
}

// The whole value or platform::DecodingError; nothing partial.
template <class T>
T decode(std::string_view text) {
  const nlohmann::json json =
      shared::json::parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return T::fromJSON(json, "");
}

template <class E>
struct EnumCoding {
  static E from(const nlohmann::json& value, const std::string& path) {
    if (!value.is_string()) shared::json::mismatch(path, "a text");
    const std::string text = value.get<std::string>();
    if (const auto e = fromRawValue<E>(text)) return *e;
    throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, path,
                                  "\"" + text + "\" at \"" + path + "\" is not a " + RawValues<E>::typeName +
                                      " value.");
  }
  static nlohmann::json to(E value, const std::string&) { return rawValue(value); }
};

}  // namespace app::sheetjson

namespace shared::json {

template <>
struct Decode<app::Point> {
  static app::Point from(const nlohmann::json& value, const std::string& path) {
    const auto [x, y] = app::sheetjson::numberPair(value, path);
    return {x, y};
  }
};
template <>
struct Encode<app::Point> {
  static nlohmann::json to(const app::Point& p, const std::string& path) { return app::sheetjson::pairJSON(p.x, p.y, path); }
};

template <>
struct Decode<app::Size> {
  static app::Size from(const nlohmann::json& value, const std::string& path) {
    const auto [w, h] = app::sheetjson::numberPair(value, path);
    return {w, h};
  }
};
template <>
struct Encode<app::Size> {
  static nlohmann::json to(const app::Size& s, const std::string& path) {
    return app::sheetjson::pairJSON(s.width, s.height, path);
  }
};

template <>
struct Decode<app::Rect> {
  static app::Rect from(const nlohmann::json& value, const std::string& path);
};
template <>
struct Encode<app::Rect> {
  static nlohmann::json to(const app::Rect& r, const std::string& path);
};

template <>
struct Decode<app::UUID> {
  static app::UUID from(const nlohmann::json& value, const std::string& path);
};
template <>
struct Encode<app::UUID> {
  static nlohmann::json to(const app::UUID& id, const std::string&) { return id.uuidString(); }
};

template <>
struct Decode<std::filesystem::path> {
  static std::filesystem::path from(const nlohmann::json& value, const std::string& path);
};
template <>
struct Encode<std::filesystem::path> {
  static nlohmann::json to(const std::filesystem::path& p, const std::string& path) {
    return app::FileURL::encode(p, path);
  }
};

#define VLN_ENUM_CODING(E)                                     \
  template <>                                                  \
  struct Decode<E> : app::sheetjson::EnumCoding<E> {};         \
  template <>                                                  \
  struct Encode<E> : app::sheetjson::EnumCoding<E> {}

VLN_ENUM_CODING(app::ProcessKind);
VLN_ENUM_CODING(app::TrimMarkStyle);
VLN_ENUM_CODING(app::SheetOutputMode);
VLN_ENUM_CODING(app::SheetRenderMode);
VLN_ENUM_CODING(app::PixelColorMode);
VLN_ENUM_CODING(app::PaperOrientation);
VLN_ENUM_CODING(app::SorvaneRenderingIntent);
VLN_ENUM_CODING(app::CorrectionDomain);

#undef VLN_ENUM_CODING

}  // namespace shared::json
