#pragma once
// Printer connections as the setup window offers them: the Epson printers a
// device search found and the devices of this computer's queues, with the
// descriptions that fit each and the queues that use it. Pure functions.
#include "platform/print/CupsTools.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct PrinterConnection {
  std::string uri;
  std::string model;                 // as the print system reports it; may be empty
  std::vector<std::string> drivers;  // lower-cased model codes whose description fits
  std::vector<std::string> usedBy;   // queues whose device is this URI, sorted
  bool foundBySearch = false;
  friend bool operator==(const PrinterConnection&, const PrinterConnection&) = default;
};

using QueueDevicePairs = std::vector<std::pair<std::string, std::string>>;  // (queue, uri)
using ModelPairs = std::vector<std::pair<std::string, std::string>>;        // (lower-cased code, name)

namespace PrinterConnections {

std::vector<PrinterConnection> search(const std::vector<platform::FoundDevice>& found, const QueueDevicePairs& queues,
                                      const ModelPairs& models);
std::string menuTitle(const PrinterConnection& connection);
// "USB", "USB (AirPrint)", "Network (Bonjour)", "Network (AirPrint)",
// "Network", "Unknown connection", with the host where there is one.
std::string describe(const std::string& uri);
// 0 USB, 1 Bonjour or socket/LPD, 2 IPP or AirPrint, 3 anything else.
int kind(const std::string& uri);
bool reachesPrinter(const std::string& uri);
// A typed URI as it is, or lpd:// + a bare address or host name.
std::optional<std::string> lpdURI(const std::string& typed);
// 1 in the first list, 2 in the second, else 0; case-blind.
int membership(const std::string& name, const std::vector<std::string>& first, const std::vector<std::string>& second);

}  // namespace PrinterConnections

}  // namespace app
