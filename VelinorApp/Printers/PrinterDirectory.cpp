/*
 * Joins the print system's list of printers with what is known of their drivers and of which are
 * offline. Each listing or lookup by printer asks for the list anew; the online state comes from
 * the status cache's last snapshot, which is read here but not refreshed.
 */
#include "VelinorApp/Printers/PrinterDirectory.hpp"

#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Printers/PrinterStatusCache.hpp"
#include "platform/print/Printers.hpp"

#include <algorithm>

namespace app {

PPDFilterProbe::FilterKind PrinterDirectory::filterKind(const std::string& ppdNickName) {
  return PPDFilterProbe::filterKind(ppdNickName);
}

bool PrinterDirectory::hasVendorColorMatchingName(const std::string& ppdNickName) {
  return PPDFilterProbe::hasVendorColorMatchingName(ppdNickName);
}

PrinterDriverKind PrinterDirectory::kind(const std::string& printerName) {
  for (const platform::Printer& printer : platform::listPrinters())
    if (printer.name == printerName) return PrinterDriverKind(printer.makeAndModel);
  return {};
}

std::optional<std::string> PrinterDirectory::printerID(const std::string& nameOrID) {
  for (const platform::Printer& printer : platform::listPrinters()) {
    // A name match without a queue ends the search with nothing.
    if (printer.name == nameOrID) return printer.queue.empty() ? std::nullopt : std::optional(printer.queue);
    if (printer.queue == nameOrID) return printer.queue;
  }
  return std::nullopt;
}

std::vector<PrinterEntry> PrinterDirectory::entries(bool quadPrintersOnly) {
  const PrinterStatusCache::Snapshot snapshot = PrinterStatusCache::shared().currentSnapshot();
  std::vector<PrinterEntry> result;
  for (const platform::Printer& printer : platform::listPrinters()) {
    PrinterDriverKind kind(printer.makeAndModel);
    if (quadPrintersOnly && !kind.isQuadPrinter()) continue;
    // Until the cache has been filled once, every printer counts as online. The names compared are
    // display names, not queues.
    const bool online = !(snapshot.isPopulated && snapshot.offlineDisplayNames.contains(printer.name));
    result.push_back({printer.name, printer.makeAndModel, std::move(kind), online});
  }
  std::stable_sort(result.begin(), result.end(), [](const PrinterEntry& a, const PrinterEntry& b) {
    // Online printers go first whatever their names; entries that compare equal keep the print
    // system's order.
    if (a.isOnline != b.isOnline) return a.isOnline;
    return finderLess(a.displayName, b.displayName);
  });
  return result;
}

}  // namespace app
