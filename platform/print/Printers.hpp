#pragma once
// The print system's printers, as the configured CUPS server lists them
// (CUPS_SERVER and client.conf choose it; the layer never picks one).

#include <optional>
#include <string>
#include <vector>

#include "platform/print/PrintGeometry.hpp"

namespace platform {

enum class PrinterState { idle, processing, stopped, unknown };

struct PrinterPaper {
  std::string name;           // the PWG or PPD media name, "na_letter_8.5x11in"
  std::string localizedName;  // what the print panel shows, "US Letter"
  PrintSize size;             // portrait, in points
  PrintRect imageableArea;    // in points, inside size
  bool operator==(const PrinterPaper&) const = default;
};

struct Printer {
  std::string queue;         // the CUPS queue name, the printer's identifier
  std::string name;          // printer-info, else the queue: the name users see
  std::string makeAndModel;  // printer-make-and-model: the printer's type string
  std::string deviceURI;
  std::string location;
  PrinterState state = PrinterState::unknown;
  std::vector<std::string> stateReasons;
  std::vector<PrinterPaper> papers;  // filled by printerNamed, empty in listPrinters
};

// Every queue of the server, in its order; instances of lpoptions are left
// out. An unreachable server gives the empty list.
std::vector<Printer> listPrinters();

// The printer whose name equals nameOrQueue, else the one whose queue does,
// with its papers. Absent when none matches.
std::optional<Printer> printerNamed(const std::string& nameOrQueue);

// The server's (or this user's lpoptions) default printer, without papers.
std::optional<Printer> defaultPrinter();

// The queue of that printer, by the same matching, without asking for papers.
std::optional<std::string> queueForPrinter(const std::string& nameOrQueue);

// libcups keeps its server per thread: a long-lived worker thread forgets
// the one it met first and takes the environment's again.
void forgetThreadPrintServer();

// The papers a queue offers with their imageable areas (from its PPD or
// IPP media-col-database), in the server's order; empty when unknown.
std::vector<PrinterPaper> papersOfQueue(const std::string& queue);

}  // namespace platform
