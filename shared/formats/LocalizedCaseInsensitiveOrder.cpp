#include "shared/formats/LocalizedCaseInsensitiveOrder.hpp"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <string>

namespace shared::unicode {

LocalizedCaseInsensitiveOrder::LocalizedCaseInsensitiveOrder() {
  UErrorCode status = U_ZERO_ERROR;
  // The C and POSIX locales collate by code point, upper case first; the
  // root collation is what users of those settings expect instead.
  const std::string_view locale = uloc_getDefault();
  UCollator* collator = ucol_open(locale.starts_with("en_US_POSIX") ? "" : locale.data(), &status);
  if (U_FAILURE(status)) {
    ucol_close(collator);
    collator = nullptr;
  } else {
    // Secondary strength: accents count, case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
  }
  collator_ = collator;
}

LocalizedCaseInsensitiveOrder::~LocalizedCaseInsensitiveOrder() { ucol_close(static_cast<UCollator*>(collator_)); }

int LocalizedCaseInsensitiveOrder::compare(std::string_view a, std::string_view b) const {
  if (!collator_) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(static_cast<UCollator*>(collator_), a.data(),
                                                   static_cast<int32_t>(a.size()), b.data(),
                                                   static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace shared::unicode
