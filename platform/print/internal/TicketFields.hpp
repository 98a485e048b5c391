#pragma once
// Strict reading of the ticket's JSON members, shared by the print ticket
// and the page format.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

#include "platform/print/PrintInfo.hpp"

namespace platform::ticket {

[[noreturn]] void fail(const std::string& key, const std::string& problem);
void onlyKeys(const nlohmann::json& object, const std::string& where, std::initializer_list<const char*> keys);
const nlohmann::json& member(const nlohmann::json& object, const std::string& where, const char* key);
const nlohmann::json& objectMember(const nlohmann::json& object, const std::string& where, const char* key);
double number(const nlohmann::json& object, const std::string& where, const char* key);
std::string text(const nlohmann::json& object, const std::string& where, const char* key);
bool boolean(const nlohmann::json& object, const std::string& where, const char* key);
nlohmann::json parseObject(std::string_view text, std::size_t limit);

PrintSize paperSize(const nlohmann::json& object, const std::string& key);
// Inside the paper, within a hundredth of a point.
PrintRect imageableArea(const nlohmann::json& object, const std::string& key, PrintSize paper);
PrintOrientation orientation(const nlohmann::json& object, const std::string& key);

nlohmann::json sizeJSON(PrintSize size);
nlohmann::json rectJSON(const PrintRect& rect);
const char* orientationName(PrintOrientation orientation);
void checkVersion(const nlohmann::json& object);

}  // namespace platform::ticket
