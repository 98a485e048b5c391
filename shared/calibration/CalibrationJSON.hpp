#pragma once
// Strict typed reading of JSON members for the calibration files. Every
// failure is a platform::DecodingError naming the member's path.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared::calibrationjson {

// The bytes as a JSON document; DecodingError (dataCorrupted) when they are not one.
nlohmann::json parse(const std::vector<std::uint8_t>& bytes);

// A required member: absent or null fails.
const nlohmann::json& required(const nlohmann::json& object, const char* key, const std::string& path);
// An optional member: absent or null gives none.
const nlohmann::json* optional(const nlohmann::json& object, const char* key);

void expectObject(const nlohmann::json& value, const std::string& path);
// A whole number within the signed 64-bit range (2.0 counts, 2.5 does not).
std::int64_t integer(const nlohmann::json& value, const std::string& path);
// A finite number.
double number(const nlohmann::json& value, const std::string& path);
std::string text(const nlohmann::json& value, const std::string& path);
const nlohmann::json::array_t& array(const nlohmann::json& value, const std::string& path);

std::string join(const std::string& path, const std::string& key);
std::string index(const std::string& path, std::size_t i);

}  // namespace shared::calibrationjson
