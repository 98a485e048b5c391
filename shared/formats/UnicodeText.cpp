/*
 * Splits UTF-8 text into characters and compares texts by locale, both through ICU. The two halves
 * share no state: the splitter opens and closes its ICU objects in each call, while the order
 * object keeps one collator from construction to destruction. When ICU reports a failure neither
 * throws; splitting goes on by single bytes and comparing by plain byte order.
 */
#include "shared/formats/UnicodeText.hpp"

#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/utext.h>

#include <memory>

namespace shared::unicode {

std::vector<std::string_view> graphemeClusters(std::string_view text) {
  std::vector<std::string_view> clusters;
  if (text.empty()) return clusters;
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls do nothing once status holds a failure, so one check after the calls is enough. The
  // iterator is declared after the text and is therefore closed before it.
  std::unique_ptr<UText, decltype(&utext_close)> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                &ubrk_close);
  if (U_SUCCESS(status)) ubrk_setUText(breaks.get(), utext.get(), &status);
  if (U_FAILURE(status)) {
    // Without ICU's data every byte counts as a character; never seen in practice.
    for (std::size_t i = 0; i < text.size(); ++i) clusters.push_back(text.substr(i, 1));
    return clusters;
  }
  // The boundaries are byte offsets, because the iterator reads UTF-8 through UText, and so fit
  // substr directly.
  int32_t start = ubrk_first(breaks.get());
  for (int32_t end = ubrk_next(breaks.get()); end != UBRK_DONE; start = end, end = ubrk_next(breaks.get()))
    clusters.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  return clusters;
}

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
  // Null here makes compare fall back to byte order, where case does count.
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
