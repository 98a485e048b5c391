#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The words after the command word. Options and flags are taken out of the
// list (first occurrence only); the positional words are what is left.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

  // Takes "--name" and the word after it, whatever that word is. Throws
  // CommandFailure "--name needs a value" when "--name" is the last word.
  std::optional<std::string> option(std::string_view name);
  // Takes "--name"; true when it was there.
  bool flag(std::string_view name);
  // option() read as a whole decimal number with an optional sign; a value that
  // is not one counts as absent (the option is taken out all the same).
  std::optional<std::int64_t> integerOption(std::string_view name);

  // The positional word at index among what is left, or nothing.
  std::optional<std::string> positional(std::size_t index) const;
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
};

}  // namespace tool
