#pragma once
// Regular expressions in ICU syntax over UTF-8 text. A Regex may be shared
// between threads; every search makes its own matcher.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.hpp"

namespace platform {

struct RegexMatch {
  // Byte offset and length of the whole match in the searched text.
  std::size_t offset = 0;
  std::size_t length = 0;
  // groups[0] is the whole match; a group that took no part is absent.
  std::vector<std::optional<std::string>> groups;
};

class Regex {
 public:
  struct Options {
    bool caseInsensitive = false;
    bool anchorsMatchLines = false;  // ^ and $ at every line
    bool dotMatchesLineSeparators = false;
  };

  // Throws platform::Error naming the pattern when it does not compile.
  explicit Regex(std::string pattern);
  Regex(std::string pattern, Options options);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  const std::string& pattern() const { return pattern_; }

  // True when a match is found anywhere in the text.
  bool matches(std::string_view text) const;
  std::optional<RegexMatch> firstMatch(std::string_view text) const;
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  // Replaces every match; "$1" in the template names a group.
  std::string replacingMatches(std::string_view text, std::string_view replacementTemplate) const;

 private:
  struct Compiled;
  std::string pattern_;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace platform
