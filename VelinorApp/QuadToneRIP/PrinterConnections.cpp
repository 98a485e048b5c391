/*
 * Offers the functions of SorvaneRIPConnections in plainer types: pairs of strings for queues and
 * printer models, bare URI strings, and an int for the kind of connection. The functions keep no
 * state; each converts its arguments where needed, calls its counterpart and converts the result
 * back.
 */
#include "VelinorApp/QuadToneRIP/PrinterConnections.hpp"

namespace app::PrinterConnections {

using Connections = SorvaneRIPConnections;

// Pairs are copied in order into the structs the search takes: queue with URI, and model code with
// name.
std::vector<PrinterConnection> search(const std::vector<PrinterConnection>& found, const QueueDevicePairs& queues,
                                      const ModelPairs& models) {
  std::vector<Connections::QueueDevice> devices;
  for (const auto& [queue, uri] : queues) devices.push_back({queue, uri});
  std::vector<Connections::PrinterModel> pairs;
  for (const auto& [code, name] : models) pairs.push_back({code, name});
  return Connections::search(found, devices, pairs);
}

std::vector<PrinterConnection> parseFoundDevices(const std::string& lpinfoOutput) {
  return Connections::parseLpinfoListing(lpinfoOutput);
}

QueueDevicePairs parseQueueDevices(const std::string& lpstatOutput) {
  QueueDevicePairs pairs;
  for (const auto& device : Connections::parseQueueDevices(lpstatOutput)) pairs.emplace_back(device.queue, device.uri);
  return pairs;
}

std::string menuTitle(const PrinterConnection& connection) { return Connections::menuTitle(connection); }

// Only the URI is filled in, so the description can't draw on a connection's other fields.
std::string describe(const std::string& uri) { return Connections::describe(PrinterConnection{uri, "", {}, {}, false}); }

// These numbers are the function's contract with its callers, kept apart from the enum's own
// values. Unknown leaves the switch and gives 3.
int kind(const std::string& uri) {
  switch (Connections::kind(PrinterConnection{uri, "", {}, {}, false})) {
    case Connections::Kind::usb: return 0;
    case Connections::Kind::network: return 1;
    case Connections::Kind::airPrint: return 2;
    case Connections::Kind::unknown: break;
  }
  return 3;
}

bool reachesPrinter(const std::string& uri) { return Connections::isQueueableDevice(uri); }

std::optional<std::string> lpdURI(const std::string& typed) { return Connections::lpdURI(typed); }

int membership(const std::string& name, const std::vector<std::string>& first, const std::vector<std::string>& second) {
  return Connections::membership(name, first, second);
}

}  // namespace app::PrinterConnections
