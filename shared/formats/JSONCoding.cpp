#include "shared/formats/JSONCoding.hpp"

namespace shared::json {

nlohmann::json parse(const std::uint8_t* data, std::size_t size) {
  try {
    return nlohmann::json::parse(data, data + size);
  } catch (const nlohmann::json::exception&) {
    // The parser's own text is for its developers, not for the people reading the message.
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "The data is not valid JSON.");
  }
}

}  // namespace shared::json
