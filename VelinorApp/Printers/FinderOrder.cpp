#include "VelinorApp/Printers/FinderOrder.hpp"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

namespace app {

namespace {

UCollator* makeCollator() {
  UErrorCode status = U_ZERO_ERROR;
  // The C and POSIX locales collate by code point; the root collation is what
  // users of those settings expect instead.
  const std::string_view locale = uloc_getDefault();
  UCollator* collator = ucol_open(locale.starts_with("en_US_POSIX") ? "" : locale.data(), &status);
  if (U_FAILURE(status)) {
    ucol_close(collator);
    return nullptr;
  }
  ucol_setStrength(collator, UCOL_SECONDARY);
  ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  return collator;
}

}  // namespace

int finderCompare(std::string_view a, std::string_view b) {
  static UCollator* const collator = makeCollator();
  if (!collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                   static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace app
