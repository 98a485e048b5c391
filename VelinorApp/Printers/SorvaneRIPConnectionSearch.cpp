/*
 * Builds the list of printer connections that a search shows, out of two text listings and the
 * table of supported models. parseLpinfoListing gathers each device's lines into a record, which
 * finishDeviceRecord turns into a connection carrying the best model text it can find;
 * parseQueueDevices pulls queue names and their URIs from the other listing. search joins both by
 * exact URI, asks a queue's PPD when the URI names no model number, attaches driver ids and sorts
 * with sortsBefore. Nothing is remembered between calls, so the listings may be parsed in either
 * order, but both must be ready before search.
 */
#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Regex.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace app {

namespace {

using Connections = SorvaneRIPConnections;

// Changes the bytes A to Z alone, so the result does not depend on the locale and the bytes of
// UTF-8 characters pass through untouched.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Empty text and the word "unknown" in any case count alike; finishDeviceRecord moves on to its
// next source of a model name on either.
bool isUnknown(const std::string& text) { return text.empty() || asciiLower(text) == "unknown"; }

std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string& line : platform::splitLinesLF(text))
    if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A sort key only: "EPSON SC-P800" and "SC-P800" compare as equals, while the connection keeps its
// full model text. The blank belongs to the six characters, so a longer word that starts the same
// is left whole.
std::string sortModel(const std::string& model) {
  std::string m = platform::trim(model);
  if (m.size() >= 6 && asciiLower(m.substr(0, 6)) == "epson ") m.erase(0, 6);
  return m;
}

}  // namespace

std::string Connections::uriModel(const std::string& uri) {
  const auto p = parts(uri);
  if (!p) return {};
  if (p->scheme == "usb") return p->path;
  // A Bonjour host such as "EPSON SC-P800._ipp._tcp.local" gives "EPSON SC-P800"; without "._"
  // find returns npos and substr keeps the whole host.
  if (p->scheme == "dnssd" || p->scheme == "ippusb") return p->host.substr(0, p->host.find("._"));
  return {};
}

void Connections::finishDeviceRecord(DeviceRecord& record, std::vector<SorvaneRIPConnection>& into) {
  DeviceRecord taken;
  // The caller's record is emptied before any early return, so a skipped device cannot leak its
  // values into the next one.
  taken.swap(record);
  const auto value = [&](const char* key) {
    const auto it = taken.find(key);
    return it == taken.end() ? std::string() : it->second;
  };
  const std::string uri = value("uri");
  if (uri.empty() || value("class") == "file") return;
  std::string model;
  std::size_t start = 0;
  const std::string deviceID = value("device-id");
  // Walks the ';' fields of the device id. "MFG:EPSON;MDL:SC-P800;" yields "SC-P800"; the empty
  // field after the last ';' is skipped, and a later MDL or MODEL replaces an earlier one.
  while (start <= deviceID.size()) {
    auto end = deviceID.find(';', start);
    if (end == std::string::npos) end = deviceID.size();
    const std::string field = deviceID.substr(start, end - start);
    start = end + 1;
    const auto colon = field.find(':');
    if (field.empty() || colon == std::string::npos || colon == 0 || colon + 1 == field.size()) continue;
    const std::string key = platform::uppercased(field.substr(0, colon));
    if (key == "MDL" || key == "MODEL") model = platform::trim(field.substr(colon + 1));
  }
  // The sources run from the device's own id to the URI, and each is consulted only while the
  // model is still empty or "unknown".
  if (isUnknown(model)) model = value("make-and-model");
  if (isUnknown(model)) model = value("info");
  if (isUnknown(model)) model = uriModel(uri);
  into.push_back({uri, model, {}, {}, false});
}

std::vector<SorvaneRIPConnection> Connections::parseLpinfoListing(const std::string& text) {
  std::vector<SorvaneRIPConnection> connections;
  DeviceRecord record;
  for (const std::string& raw : nonEmptyLines(text)) {
    const std::string line = platform::trim(raw);
    if (line.starts_with("Device: ")) {
      // A new header closes the record before it. At the first header that record has no URI, so
      // nothing is added.
      finishDeviceRecord(record, connections);
      const std::string rest = line.substr(8);
      const auto equals = rest.find(" = ");
      if (equals != std::string::npos && rest.substr(0, equals) == "uri") record["uri"] = rest.substr(equals + 3);
      continue;
    }
    // Splits at the first " = ", so a value may itself contain one.
    const auto equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (key == "uri" || key == "class" || key == "device-id" || key == "make-and-model" || key == "info")
      record[key] = line.substr(equals + 3);
  }
  // The last device has no header after it and would be lost without this call.
  finishDeviceRecord(record, connections);
  return connections;
}

std::vector<Connections::QueueDevice> Connections::parseQueueDevices(const std::string& text) {
  std::vector<QueueDevice> devices;
  for (const std::string& line : nonEmptyLines(text)) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string before = line.substr(0, colon);
    const auto last = before.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    const auto first = before.rfind(' ', last);
    const std::string queue = before.substr(first == std::string::npos ? 0 : first + 1,
                                            last - (first == std::string::npos ? 0 : first + 1) + 1);
    const std::string uri = platform::trim(line.substr(colon + 2));
    if (queue.empty() || uri.empty()) continue;
    devices.push_back({queue, uri});
  }
  return devices;
}

std::optional<std::string> Connections::ppdModelName(const std::string& queue) {
  // Names that cannot stand as a single file name are refused before the PPD lookup.
  if (queue.empty() || queue == "." || queue == ".." || queue.find('/') != std::string::npos) return std::nullopt;
  try {
    if (const auto ppd = platform::ppdForQueue(queue)) return ppdModelNameFromPPD(ppd->bytes);
  } catch (const platform::Error&) {
  }
  return std::nullopt;
}

std::optional<std::string> Connections::ppdModelNameFromPPD(std::span<const std::uint8_t> ppd) {
  const auto head = QueuePPDText::textBytes(ppd, 16384);
  if (!head) return std::nullopt;
  const std::string text = platform::decodeUTF8(*head).value_or(platform::decodeLatin1(*head));
  for (const char* keyword : {"*ModelName", "*NickName"}) {
    // The leading line break ties the keyword to the start of a line. A value whose closing quote
    // is not within the text read counts as absent, and the next keyword is tried.
    const std::string search = "\n" + std::string(keyword) + ": \"";
    const auto at = text.find(search);
    if (at == std::string::npos) continue;
    const auto end = text.find('"', at + search.size());
    if (end == std::string::npos) continue;
    return text.substr(at + search.size(), end - at - search.size());
  }
  return std::nullopt;
}

std::optional<std::string> Connections::modelNumber(const std::string& model) {
  // Takes the first run of three to five digits with an optional P or R: "EPSON SC-P800 Series"
  // gives "P800" and "ET-8550" gives "8550". A six-digit run gives nothing, as neither a part of
  // it nor its tail may match.
  static const platform::Regex pattern("(?<![A-Za-z0-9])(?:SC-?)?([PR]?[0-9]{3,5})(?![0-9])", {true, false, false});
  const auto match = pattern.firstMatch(model);
  if (!match || match->groups.size() < 2 || !match->groups[1]) return std::nullopt;
  return platform::uppercased(*match->groups[1]);
}

std::vector<std::string> Connections::drivers(const std::string& number, const std::vector<PrinterModel>& models) {
  const std::string wanted = asciiLower(number);
  const auto shortID = [](const std::string& driver) { return driver.starts_with("escp2-") ? driver.substr(6) : driver; };
  const auto onlyLetters = [](const std::string& text) { return std::all_of(text.begin(), text.end(), isLetter); };
  // Strictest rule first: the same id, then letters after the number, then letters before it.
  // Number "800" takes "escp2-800" alone if it is listed, else it can take both "escp2-p800" and
  // "escp2-r800"; "escp2-1800" never matches, because the extra character is a digit.
  const std::vector<std::function<bool(const std::string&)>> rules = {
      [&](const std::string& id) { return id == wanted; },
      [&](const std::string& id) { return id.starts_with(wanted) && onlyLetters(id.substr(wanted.size())); },
      [&](const std::string& id) {
        return id.size() >= wanted.size() && id.ends_with(wanted) && onlyLetters(id.substr(0, id.size() - wanted.size()));
      },
  };
  for (const auto& rule : rules) {
    std::vector<std::string> matched;
    for (const PrinterModel& model : models)
      if (rule(shortID(model.driver))) matched.push_back(model.driver);
    // The first rule with a match ends the search, so looser matches are not mixed with stricter
    // ones. The full driver ids are returned, prefix included.
    if (!matched.empty()) return matched;
  }
  return {};
}

bool Connections::sortsBefore(const SorvaneRIPConnection& a, const SorvaneRIPConnection& b) {
  if (a.drivers.empty() != b.drivers.empty()) return !a.drivers.empty();
  if (const int order = finderCompare(sortModel(a.model), sortModel(b.model)); order != 0) return order < 0;
  const Kind ka = kind(a), kb = kind(b);
  // The URI settles the last ties. search holds each URI once, so its order is fully determined
  // even though std::sort is not stable.
  if (ka == kb) return a.uri < b.uri;
  return ka < kb;
}

std::vector<SorvaneRIPConnection> Connections::search(const std::vector<SorvaneRIPConnection>& found,
                                                      const std::vector<QueueDevice>& queueDevices,
                                                      const std::vector<PrinterModel>& models) {
  std::map<std::string, SorvaneRIPConnection> table;
  std::vector<std::string> order;
  for (const SorvaneRIPConnection& connection : found) {
    // The first connection with a given URI wins; repeats are dropped.
    if (!isQueueableDevice(connection.uri) || table.contains(connection.uri)) continue;
    SorvaneRIPConnection entered = connection;
    entered.foundBySearch = true;
    table.emplace(connection.uri, std::move(entered));
    order.push_back(connection.uri);
  }
  for (const QueueDevice& device : queueDevices) {
    if (!isQueueableDevice(device.uri)) continue;
    if (auto it = table.find(device.uri); it != table.end()) {
      // Several queues may print to one device. This also catches a second queue on a URI that an
      // earlier queue entered below.
      it->second.usedBy.push_back(device.queue);
      continue;
    }
    std::string model = uriModel(device.uri);
    // The PPD is consulted only when the URI's model holds no number, and its name then replaces
    // that model.
    if (!modelNumber(model))
      if (const auto fromPPD = ppdModelName(device.queue)) model = *fromPPD;
    table.emplace(device.uri, SorvaneRIPConnection{device.uri, model, {}, {device.queue}, false});
    order.push_back(device.uri);
  }
  std::vector<SorvaneRIPConnection> kept;
  for (const std::string& uri : order) {
    SorvaneRIPConnection& connection = table.at(uri);
    if (const auto number = modelNumber(connection.model)) connection.drivers = drivers(*number, models);
    // A connection without a matching driver stays listed if its URI or model mentions Epson;
    // sortsBefore puts it after those with drivers.
    if (!connection.drivers.empty() || asciiLower(connection.uri).find("epson") != std::string::npos ||
        asciiLower(connection.model).find("epson") != std::string::npos)
      kept.push_back(connection);
  }
  std::sort(kept.begin(), kept.end(), sortsBefore);
  return kept;
}

}  // namespace app
