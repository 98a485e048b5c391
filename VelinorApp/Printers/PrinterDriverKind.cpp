/*
 * Classifies a driver by its nickname, turning to the PPD table only when no known word occurs in
 * it.
 */
#include "VelinorApp/Printers/PrinterDriverKind.hpp"

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "platform/core/Text.hpp"

namespace app {

PrinterDriverKind::PrinterDriverKind(const std::string& ppdNickName) {
  const std::string lower = platform::lowercased(ppdNickName);
  const auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
  // The order decides when a nickname holds more than one word: one with both "quadtonerip" and
  // "piezography" is quadToneRIP.
  if (has("quadtonerip")) {
    kind = Kind::quadToneRIP;
  } else if (has("sorvanerip")) {
    kind = Kind::sorvaneRIP;
  } else if (has("piezography") || has("pizography")) {
    kind = Kind::piezography;
  } else {
    switch (PPDFilterProbe::filterKind(ppdNickName)) {
      case PPDFilterProbe::FilterKind::quadToneRIP: kind = Kind::quadToneRIP; break;
      case PPDFilterProbe::FilterKind::sorvaneRIP: kind = Kind::sorvaneRIP; break;
      case PPDFilterProbe::FilterKind::piezography: kind = Kind::piezography; break;
      case PPDFilterProbe::FilterKind::none: kind = Kind::standard; break;
    }
  }
  // Runs after both ways of finding the kind, so a driver recognised by its filter can get a
  // version too.
  if (kind == Kind::quadToneRIP || kind == Kind::sorvaneRIP) version = PPDFilterProbe::version(ppdNickName);
}

}  // namespace app
