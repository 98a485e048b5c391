#pragma once
// The printer directory's connection helpers as the QuadToneRIP setup window
// uses them: device URIs by (queue, uri) pairs and model codes by
// (lower-cased code, name) pairs.
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

using PrinterConnection = SorvaneRIPConnection;
using QueueDevicePairs = std::vector<std::pair<std::string, std::string>>;  // (queue, uri)
using ModelPairs = std::vector<std::pair<std::string, std::string>>;        // (lower-cased code, name)

namespace PrinterConnections {

// The connections of lpinfo's long listing and this computer's queues.
std::vector<PrinterConnection> search(const std::vector<PrinterConnection>& found, const QueueDevicePairs& queues,
                                      const ModelPairs& models);
std::vector<PrinterConnection> parseFoundDevices(const std::string& lpinfoOutput);
QueueDevicePairs parseQueueDevices(const std::string& lpstatOutput);
std::string menuTitle(const PrinterConnection& connection);
std::string describe(const std::string& uri);
// 0 USB, 1 Bonjour or socket/LPD, 2 IPP or AirPrint, 3 anything else.
int kind(const std::string& uri);
bool reachesPrinter(const std::string& uri);
std::optional<std::string> lpdURI(const std::string& typed);
int membership(const std::string& name, const std::vector<std::string>& first, const std::vector<std::string>& second);

}  // namespace PrinterConnections

}  // namespace app
