/*
 * Looks up a driver option without inserting the key, and gives a copy only when the variant holds
 * text.
 */
#include "platform/print/PrintInfo.hpp"

namespace platform {

std::optional<std::string> PrintInfo::textSetting(const std::string& key) const {
  auto found = printSettings.find(key);
  if (found == printSettings.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

}  // namespace platform
