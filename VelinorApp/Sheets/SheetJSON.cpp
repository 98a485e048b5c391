/*
 * Converts rectangles, number pairs, identifiers and file locations to and from JSON, and turns a
 * finished JSON value into text. Rectangles are built from the point and size codings, which in
 * turn rest on numberPair and pairJSON. Each level extends the path it was given, so an error
 * names the element that failed.
 */
#include "VelinorApp/Sheets/SheetJSON.hpp"

namespace app::sheetjson {

using platform::DecodingError;

std::pair<double, double> numberPair(const nlohmann::json& value, const std::string& path) {
  // The shape has to be checked before the indexing below, because reading a missing element of a
  // const JSON array is undefined.
  if (!value.is_array() || value.size() != 2) shared::json::mismatch(path, "a list of two numbers");
  return {shared::json::Decode<double>::from(value[0], shared::json::elementPath(path, 0)),
          shared::json::Decode<double>::from(value[1], shared::json::elementPath(path, 1))};
}

nlohmann::json pairJSON(double a, double b, const std::string& path) {
  return nlohmann::json::array({shared::json::Encode<double>::to(a, shared::json::elementPath(path, 0)),
                                shared::json::Encode<double>::to(b, shared::json::elementPath(path, 1))});
}

std::string compactText(const nlohmann::json& value) {
  try {
    // With its default settings dump throws on text that is not valid UTF-8; the rethrow gives
    // callers the coding layer's own error type instead of the library's.
    return value.dump();
  } catch (const nlohmann::json::exception& error) {
    throw shared::EncodingError("", std::string("The value cannot be written as JSON: ") + error.what());
  }
}

}  // namespace app::sheetjson

namespace shared::json {

app::Rect Decode<app::Rect>::from(const nlohmann::json& value, const std::string& path) {
  // Exactly two elements are accepted: [[10, 20], [200, 100]] is x 10, y 20, width 200, height
  // 100, while a flat list of four numbers is refused.
  if (!value.is_array() || value.size() != 2) shared::json::mismatch(path, "a rectangle [[x, y], [width, height]]");
  const auto origin = Decode<app::Point>::from(value[0], elementPath(path, 0));
  const auto size = Decode<app::Size>::from(value[1], elementPath(path, 1));
  return {origin.x, origin.y, size.width, size.height};
}

nlohmann::json Encode<app::Rect>::to(const app::Rect& r, const std::string& path) {
  return nlohmann::json::array({Encode<app::Point>::to({r.x, r.y}, elementPath(path, 0)),
                                Encode<app::Size>::to({r.width, r.height}, elementPath(path, 1))});
}

app::UUID Decode<app::UUID>::from(const nlohmann::json& value, const std::string& path) {
  // Decoded as text first, so a value of the wrong type is handled there and only the wording of a
  // real string reaches the UUID check.
  const std::string text = Decode<std::string>::from(value, path);
  if (const auto id = app::UUID::fromString(text)) return *id;
  throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, path,
                                "\"" + text + "\" at \"" + path + "\" is not a UUID.");
}

std::filesystem::path Decode<std::filesystem::path>::from(const nlohmann::json& value, const std::string& path) {
  const std::string text = Decode<std::string>::from(value, path);
  // A plain path that FileURL does not accept is reported as corrupted data, not taken as a
  // location.
  if (const auto location = app::FileURL::decode(text)) return *location;
  throw platform::DecodingError(platform::DecodingError::Kind::dataCorrupted, path,
                                "\"" + text + "\" at \"" + path + "\" is not a file URL.");
}

}  // namespace shared::json
