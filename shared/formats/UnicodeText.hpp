#pragma once
#include <string_view>
#include <vector>

namespace shared::unicode {

// The user-perceived characters (extended grapheme clusters) of UTF-8 text,
// as views into it. Bytes that are not UTF-8 count as characters of their own.
std::vector<std::string_view> graphemeClusters(std::string_view text);

// Orders texts as the user's locale does (its collation), ignoring case:
// negative when a comes first, zero when they compare equal.
class LocalizedCaseInsensitiveOrder {
 public:
  LocalizedCaseInsensitiveOrder();
  ~LocalizedCaseInsensitiveOrder();
  LocalizedCaseInsensitiveOrder(const LocalizedCaseInsensitiveOrder&) = delete;
  LocalizedCaseInsensitiveOrder& operator=(const LocalizedCaseInsensitiveOrder&) = delete;
  int compare(std::string_view a, std::string_view b) const;

 private:
  void* collator_;
};

}  // namespace shared::unicode
