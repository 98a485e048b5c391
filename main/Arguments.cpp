/*
 * Takes a command's words apart by consuming them. Options and flags are looked up in one shared
 * list and erased from it, so positions shift with each one taken, and a command should take all
 * of them before it reads positional words. The questions about help and ignored options judge
 * whatever is left at that moment.
 */
#include "main/Arguments.hpp"

#include <algorithm>

#include "main/CommandFailure.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {

// The plugin word is looked for now because a later flag call may erase it. The search uses
// words_, as the parameter has already been moved from.
Arguments::Arguments(std::vector<std::string> words) : words_(std::move(words)) {
  pluginGiven_ = std::find(words_.begin(), words_.end(), "--plugin") != words_.end();
}

std::optional<std::string> Arguments::option(std::string_view name) {
  const std::string word = "--" + std::string(name);
  auto found = std::find(words_.begin(), words_.end(), word);
  if (found == words_.end()) return std::nullopt;
  if (found + 1 == words_.end()) throw CommandFailure(word + " needs a value");
  // The value is copied before the erase, which invalidates found. From "a --out f b",
  // option("out") returns "f" and leaves "a b", so positional(1) changes from "--out" to "b".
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

std::vector<std::size_t> Arguments::laterOptionWords(const std::vector<std::string_view>& later) const {
  std::vector<std::size_t> indices;
  for (const auto name : later) {
    const std::string word = "--" + std::string(name);
    const auto found = std::find(words_.begin(), words_.end(), word);
    if (found == words_.end()) continue;
    const auto at = static_cast<std::size_t>(found - words_.begin());
    // These are positions in the list as it stands, so they hold only until the next option or
    // flag is taken. An option that is the last word adds its own index and no value.
    indices.push_back(at);
    if (at + 1 < words_.size()) indices.push_back(at + 1);
  }
  return indices;
}

bool Arguments::asksForHelp(const std::vector<std::string_view>& later) const {
  const auto reserved = laterOptionWords(later);
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] != "--help" && words_[i] != "-h") continue;
    // A help word standing as a later option's value does not count: with `later` holding
    // "ledger", the words "--ledger --help" reserve indices 0 and 1, and the answer is false.
    if (std::find(reserved.begin(), reserved.end(), i) == reserved.end()) return true;
  }
  return false;
}

std::vector<std::string> Arguments::unusedOptions(std::size_t positionals,
                                                  const std::vector<std::string_view>& later) const {
  const auto reserved = laterOptionWords(later);
  std::vector<std::string> unused;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (std::find(reserved.begin(), reserved.end(), i) != reserved.end()) continue;
    // Each word that is not reserved counts here, whatever it looks like. With one positional, "a
    // --x b" skips "a", reports "--x" and passes over "b"; a bare "--" is not reported.
    if (seen++ < positionals) continue;
    if (words_[i].size() > 2 && words_[i].starts_with("--")) unused.push_back(words_[i]);
  }
  return unused;
}

}  // namespace tool
