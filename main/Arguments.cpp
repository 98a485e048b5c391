#include "main/Arguments.hpp"

#include <algorithm>

#include "main/CommandFailure.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {

std::optional<std::string> Arguments::option(std::string_view name) {
  const std::string word = "--" + std::string(name);
  auto found = std::find(words_.begin(), words_.end(), word);
  if (found == words_.end()) return std::nullopt;
  if (found + 1 == words_.end()) throw CommandFailure(word + " needs a value");
  std::string value = *(found + 1);
  words_.erase(found, found + 2);
  return value;
}

bool Arguments::flag(std::string_view name) {
  const std::string word = "--" + std::string(name);
  auto found = std::find(words_.begin(), words_.end(), word);
  if (found == words_.end()) return false;
  words_.erase(found);
  return true;
}

std::optional<std::int64_t> Arguments::integerOption(std::string_view name) {
  auto value = option(name);
  if (!value) return std::nullopt;
  return platform::parseInteger(*value);
}

std::optional<std::string> Arguments::positional(std::size_t index) const {
  if (index >= words_.size()) return std::nullopt;
  return words_[index];
}

}  // namespace tool
