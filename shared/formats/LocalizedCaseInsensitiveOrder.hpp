#pragma once
#include <string_view>

namespace shared::unicode {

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
