#include "VelinorApp/QuadToneRIP/PrinterConnections.hpp"

#include "platform/core/Regex.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace app::PrinterConnections {

namespace {

std::string lower(std::string_view text) { return platform::lowercased(text); }

std::string scheme(const std::string& uri) {
  const std::size_t colon = uri.find(':');
  return colon == std::string::npos ? std::string() : lower(uri.substr(0, colon));
}

std::string percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return platform::isValidUTF8(decoded) ? decoded : std::string(text);
}

// The authority of scheme://host/path, without user or port.
std::string host(const std::string& uri) {
  const std::size_t start = uri.find("://");
  if (start == std::string::npos) return {};
  std::string rest = uri.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (!rest.starts_with("[")) rest = rest.substr(0, rest.find(':'));
  return percentDecoded(rest);
}

std::string path(const std::string& uri) {
  const std::size_t start = uri.find("://");
  if (start == std::string::npos) return {};
  const std::size_t slash = uri.find('/', start + 3);
  return slash == std::string::npos ? std::string() : uri.substr(slash + 1);
}

std::optional<std::string> queryValue(const std::string& uri, const std::string& key) {
  const std::size_t question = uri.find('?');
  if (question == std::string::npos) return std::nullopt;
  std::string_view query = std::string_view(uri).substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with(key + "=")) return percentDecoded(pair.substr(key.size() + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::string trimmedModel(const std::string& model) {
  std::string text = platform::trimCharacters(model, " \t");
  if (lower(text).starts_with("epson ")) text = text.substr(6);
  return text;
}

const platform::Regex& modelPattern() {
  static const platform::Regex pattern("(?<![A-Za-z0-9])(?:SC-?)?([PR]?[0-9]{3,5})(?![0-9])");
  return pattern;
}

}  // namespace

int kind(const std::string& uri) {
  const std::string s = scheme(uri);
  if (s == "usb") return 0;
  if (s == "socket" || s == "lpd") return 1;
  if (s == "dnssd") {
    if (uri.find("._pdl-datastream.") != std::string::npos || uri.find("._printer.") != std::string::npos) return 1;
    if (uri.find("._ipp") != std::string::npos) return 2;
    return 3;
  }
  if (s == "ippusb" || s == "ipp" || s == "ipps" || s == "http" || s == "https") return 2;
  return 3;
}

std::string describe(const std::string& uri) {
  const std::string s = scheme(uri);
  std::string label;
  std::string where = host(uri);
  if (s == "usb") {
    label = "USB";
    where.clear();
  } else if (s == "ippusb") {
    label = "USB (AirPrint)";
    where.clear();
  } else if (s == "dnssd") {
    label = kind(uri) == 2 ? "Network (AirPrint)" : "Network (Bonjour)";
    // The service name, before its "._" type.
    where = where.substr(0, where.find("._"));
  } else if (kind(uri) != 3) {
    label = "Network";
  } else {
    return "Unknown connection";
  }
  return where.empty() ? label : label + " " + where;
}

bool reachesPrinter(const std::string& uri) {
  static const std::set<std::string> excluded{"file", "cups-pdf", "cups-brf", "implicitclass", "beh", ""};
  const std::string s = scheme(uri);
  if (excluded.contains(s)) return false;
  if (uri.find("/dev/null") != std::string::npos || uri.find("localhost") != std::string::npos ||
      uri.find("127.0.0.1") != std::string::npos || uri.find('\'') != std::string::npos)
    return false;
  if (s == "dnssd" && (uri.find("/cups") != std::string::npos)) return false;
  if ((s == "ipp" || s == "ipps" || s == "http" || s == "https") && path(uri).starts_with("printers/")) return false;
  return true;
}

std::optional<std::string> lpdURI(const std::string& typed) {
  const std::string text = platform::trimWhitespaceAndNewlines(typed);
  if (text.empty()) return std::nullopt;
  if (text.find("://") != std::string::npos) {
    const bool uriCharacters = std::all_of(text.begin(), text.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~:/?#[]@!$&()*+,;=%").find(c) != std::string_view::npos;
    });
    if (uriCharacters && reachesPrinter(text)) return text;
    return std::nullopt;
  }
  const bool addressCharacters = std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-.:[]").find(c) != std::string_view::npos;
  });
  const char first = text.front();
  if (!addressCharacters || !(std::isalnum(static_cast<unsigned char>(first)) || first == '[')) return std::nullopt;
  return "lpd://" + text;
}

int membership(const std::string& name, const std::vector<std::string>& first, const std::vector<std::string>& second) {
  const std::string key = lower(name);
  auto contains = [&](const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return lower(n) == key; });
  };
  if (contains(first)) return 1;
  if (contains(second)) return 2;
  return 0;
}

std::string menuTitle(const PrinterConnection& connection) {
  const std::string model = trimmedModel(connection.model);
  std::string title = model.empty() ? "Printer" : "Epson " + model;
  title += " — " + describe(connection.uri);
  if (const auto serial = queryValue(connection.uri, "serial")) {
    const std::string trimmed = platform::trimCharacters(*serial, "-");
    if (!trimmed.empty())
      title += " · serial…" + (trimmed.size() > 4 ? trimmed.substr(trimmed.size() - 4) : trimmed);
  }
  return title;
}

std::vector<PrinterConnection> search(const std::vector<platform::FoundDevice>& found, const QueueDevicePairs& queues,
                                      const ModelPairs& models) {
  std::vector<PrinterConnection> connections;
  std::set<std::string> seen;
  auto field = [](const platform::FoundDevice& device, const char* key) {
    const auto it = device.fields.find(key);
    return it == device.fields.end() ? std::string() : it->second;
  };
  for (const auto& device : found) {
    const std::string model = field(device, "make-and-model");
    const std::string text = lower(model + " " + field(device, "info") + " " + field(device, "device-id"));
    if (text.find("epson") == std::string::npos || !seen.insert(device.uri).second) continue;
    connections.push_back({device.uri, model, {}, {}, true});
  }
  for (const auto& [queue, uri] : queues)
    if (seen.insert(uri).second) connections.push_back({uri, "", {}, {}, false});
  std::erase_if(connections, [](const PrinterConnection& c) { return !reachesPrinter(c.uri); });
  for (PrinterConnection& connection : connections) {
    const auto match = modelPattern().firstMatch(connection.model.empty() ? percentDecoded(connection.uri)
                                                                          : connection.model);
    if (match && match->groups.size() > 1 && match->groups[1]) {
      std::string code = lower(*match->groups[1]);
      if (std::isdigit(static_cast<unsigned char>(code.front()))) code = "p" + code;
      for (const auto& [pairCode, name] : models)
        if (pairCode == code && std::find(connection.drivers.begin(), connection.drivers.end(), pairCode) ==
                                    connection.drivers.end())
          connection.drivers.push_back(pairCode);
    }
    for (const auto& [queue, uri] : queues)
      if (uri == connection.uri) connection.usedBy.push_back(queue);
    std::sort(connection.usedBy.begin(), connection.usedBy.end());
  }
  return connections;
}

}  // namespace app::PrinterConnections
