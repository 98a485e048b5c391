#include "shared/formats/JSONCoding.hpp"

namespace shared::json {

nlohmann::json parse(const std::uint8_t* data, std::size_t size) {
  try {
    return nlohmann::json::parse(data, data + size);
  } catch (const nlohmann::json::exception& error) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        std::string("The data is not valid JSON: ") + error.what());
  }
}

}  // namespace shared::json
