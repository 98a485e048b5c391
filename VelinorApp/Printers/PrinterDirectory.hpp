#pragma once
// Which driver stands behind each print queue and which printers a printer
// menu offers, online ones first in the file manager's order. Stateless
// apart from the PPD table; never alerts or logs.

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/PrinterDriverKind.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct PrinterEntry {
  std::string displayName;
  std::string driverDescription;
  PrinterDriverKind kind;
  bool isOnline = true;
  friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

class PrinterDirectory {
 public:
  static PPDFilterProbe::FilterKind filterKind(const std::string& ppdNickName);
  static bool hasVendorColorMatchingName(const std::string& ppdNickName);
  // standard for a printer the server does not list.
  static PrinterDriverKind kind(const std::string& printerName);
  // The queue of the printer with that name, else the queue of that name.
  static std::optional<std::string> printerID(const std::string& nameOrID);
  static std::vector<PrinterEntry> entries(bool quadPrintersOnly);
};

}  // namespace app
