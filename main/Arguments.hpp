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
  explicit Arguments(std::vector<std::string> words);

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

  // Asked once a command has taken its options and flags, before it acts.
  // `later` names the options it takes only after that (the ledger's, which
  // follows the positional words): their first occurrence and its value are
  // theirs, not the command's words.
  // Whether "--help" or "-h" stands among the words left.
  bool asksForHelp(const std::vector<std::string_view>& later) const;
  // The words left past the first `positionals` (not counting those of the
  // later options) that look like options ("--" and a name): the command
  // ignores them.
  std::vector<std::string> unusedOptions(std::size_t positionals,
                                         const std::vector<std::string_view>& later) const;
  // Whether "--plugin" was among the words given, taken out or not.
  bool pluginGiven() const { return pluginGiven_; }

 private:
  // Indices of the first occurrence of each option in `later` and of its value.
  std::vector<std::size_t> laterOptionWords(const std::vector<std::string_view>& later) const;

  std::vector<std::string> words_;
  bool pluginGiven_ = false;
};

}  // namespace tool
