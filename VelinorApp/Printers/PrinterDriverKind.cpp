#include "VelinorApp/Printers/PrinterDriverKind.hpp"

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "platform/core/Text.hpp"

namespace app {

PrinterDriverKind::PrinterDriverKind(const std::string& ppdNickName) {
  const std::string lower = platform::lowercased(ppdNickName);
  if (lower.find("quadtonerip") != std::string::npos) {
    kind = Kind::quadToneRIP;
  } else if (lower.find("sorvanerip") != std::string::npos) {
    kind = Kind::sorvaneRIP;
  } else if (lower.find("piezography") != std::string::npos || lower.find("pizography") != std::string::npos) {
    kind = Kind::piezography;
  } else {
    switch (PPDFilterProbe::filterKind(ppdNickName)) {
      case PPDFilterProbe::FilterKind::quadToneRIP: kind = Kind::quadToneRIP; break;
      case PPDFilterProbe::FilterKind::sorvaneRIP: kind = Kind::sorvaneRIP; break;
      case PPDFilterProbe::FilterKind::piezography: kind = Kind::piezography; break;
      case PPDFilterProbe::FilterKind::none: kind = Kind::standard; break;
    }
  }
}

}  // namespace app
