/*
 * Compiles a pattern with ICU and finds, collects or replaces its matches in UTF-8 text. The
 * constructor throws on an invalid pattern; the search methods all go through forEachMatch, which
 * builds a RegexMatch per hit and passes it to a callback. Each search creates its own matcher, so
 * only the compiled pattern is shared between calls. A search that ICU cannot set up or carry on
 * ends without an exception and yields the matches found so far.
 */
#include "platform/core/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "platform/core/Error.hpp"

namespace platform {

struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Wraps the caller's bytes without copying them, so the text must outlive the handle.
struct UTextHandle {
  explicit UTextHandle(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    handle = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  }
  ~UTextHandle() {
    if (handle) utext_close(handle);
  }
  UTextHandle(const UTextHandle&) = delete;
  UTextHandle& operator=(const UTextHandle&) = delete;
  UText* handle = nullptr;
};

// Runs `each` for every match; the matcher works on the UTF-8 text itself, so
// its indices are byte offsets.
template <class Each>
void forEachMatch(const icu::RegexPattern& pattern, std::string_view text, bool firstOnly, Each each) {
  // Declared before the matcher and so destroyed after it, as the matcher reads through it.
  UTextHandle input(text);
  if (!input.handle) return;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_FAILURE(status) || !matcher) return;
  matcher->reset(input.handle);
  while (matcher->find(status) && U_SUCCESS(status)) {
    RegexMatch match;
    const int64_t start = matcher->start64(status);
    const int64_t end = matcher->end64(status);
    match.offset = static_cast<std::size_t>(start);
    match.length = static_cast<std::size_t>(end - start);
    const int32_t groups = matcher->groupCount();
    // Group 0 is the whole match, so groups[n] belongs to the n-th capturing parenthesis.
    for (int32_t g = 0; g <= groups; ++g) {
      const int64_t s = matcher->start64(g, status);
      const int64_t e = matcher->end64(g, status);
      // A group that took no part has start -1: for (a)|(b) on "b", group 1 is nullopt, which
      // differs from an empty match. The status is cleared so that the remaining groups and the
      // search go on.
      if (U_FAILURE(status) || s < 0) {
        match.groups.emplace_back(std::nullopt);
        status = U_ZERO_ERROR;
      } else {
        match.groups.emplace_back(std::string(text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s))));
      }
    }
    each(std::move(match));
    if (firstOnly) return;
  }
}

}  // namespace

Regex::Regex(std::string pattern) : Regex(std::move(pattern), Options{}) {}

Regex::Regex(std::string pattern, Options options) : pattern_(std::move(pattern)), compiled_(new Compiled) {
  uint32_t flags = 0;
  if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  UTextHandle source(pattern_);
  compiled_->pattern.reset(icu::RegexPattern::compile(source.handle, flags, where, status));
  if (U_FAILURE(status) || !compiled_->pattern) {
    throw Error("The regular expression “" + pattern_ + "” is not valid (" + u_errorName(status) + ").");
  }
}

// Defaulted here, where Compiled is a complete type.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

// A search, not a full match: the pattern "b" matches "abc".
bool Regex::matches(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
  std::optional<RegexMatch> found;
  forEachMatch(*compiled_->pattern, text, true, [&](RegexMatch match) { found = std::move(match); });
  return found;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> found;
  forEachMatch(*compiled_->pattern, text, false, [&](RegexMatch match) { found.push_back(std::move(match)); });
  return found;
}

std::string Regex::replacingMatches(std::string_view text, std::string_view replacementTemplate) const {
  std::string out;
  // End of the last match in text; the stretch from here to the next match is copied unchanged.
  std::size_t copied = 0;
  forEachMatch(*compiled_->pattern, text, false, [&](RegexMatch match) {
    out.append(text.substr(copied, match.offset - copied));
    for (std::size_t i = 0; i < replacementTemplate.size(); ++i) {
      const char c = replacementTemplate[i];
      if (c == '\\' && i + 1 < replacementTemplate.size()) {
        out += replacementTemplate[++i];
      } else if (c == '$' && i + 1 < replacementTemplate.size() && replacementTemplate[i + 1] >= '0' &&
                 replacementTemplate[i + 1] <= '9') {
        // One digit only, so "$12" is group 1 followed by "2"; an absent or unmatched group adds
        // nothing. With (a)(b) on "xab", "$2$1" gives "xba".
        const std::size_t group = static_cast<std::size_t>(replacementTemplate[++i] - '0');
        if (group < match.groups.size() && match.groups[group]) out += *match.groups[group];
      } else {
        out += c;
      }
    }
    copied = match.offset + match.length;
  });
  out.append(text.substr(copied));
  return out;
}

}  // namespace platform
