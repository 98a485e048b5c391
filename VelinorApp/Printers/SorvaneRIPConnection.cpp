/*
 * Takes device URIs apart and derives from the pieces how a connection is classed, worded in menus
 * and accepted for a queue. parts() is the common first step; kind(), describe(), serialSuffix()
 * and isQueueableDevice() read its result, and menuTitle() joins the description with the serial
 * suffix. lpdURI() puts a typed address through the same loopback test as a full device URI.
 * maskedURI() works on the raw text instead, so the rest of the URI keeps its spelling. Nothing
 * here opens a connection or keeps state between calls.
 */
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include "platform/core/Text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <string_view>

namespace app {

namespace {

using Connections = SorvaneRIPConnections;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes or bytes that are not UTF-8 keep the text as it stands.
std::string percentDecoded(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    // Two digits must follow the '%'. A text ending in "%4" is returned whole, including escapes
    // that were already decoded.
    if (i + 2 >= text.size()) return text;
    const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return text;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Validity is judged after all escapes are decoded, since one character may span several:
  // "%C3%A9" is one letter, while a lone "%FF" stays as written.
  return platform::isValidUTF8(bytes) ? bytes : text;
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through unaltered.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The host without user information, brackets or port, lower case.
std::string bareHost(std::string host) {
  // The last '@' ends the user information, so an '@' inside that part is not taken for the start
  // of the host.
  if (const auto at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    // For "[::1]:631" the bracket closes at index 4, so three characters, "::1", are kept. Without
    // a closing bracket everything after the opening one is kept.
    host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else if (host.find(':') != host.rfind(':')) {
    // An unbracketed IPv6 address: no port can be told apart.
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    host.erase(colon);
  }
  return asciiLower(host);
}

bool isLoopbackHost(const std::string& host) {
  const std::string h = bareHost(host);
  if (h == "localhost" || h.ends_with(".localhost") || h == "localhost.localdomain") return true;
  // inet_aton also reads the short and numeric forms ("127.1", "2130706433")
  // that the resolver accepts.
  in_addr v4{};
  // The address is in network byte order; after ntohl the top byte is the first octet, and 127
  // there covers the whole loopback block.
  if (inet_aton(h.c_str(), &v4) != 0) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address carried inside IPv6 has its first octet at byte 12, so it meets the same 127
    // test.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

}  // namespace

// Splits before decoding: first at '?', then at the first '/', then at '&' and '='. An escaped
// separator such as "%2F" or "%26" therefore stays inside its piece. The path loses its leading
// slash. Text without "://" gives none, but "://x" gives parts with an empty scheme.
std::optional<Connections::Parts> Connections::parts(const std::string& uri) {
  const auto separator = uri.find("://");
  if (separator == std::string::npos) return std::nullopt;
  Parts result;
  result.scheme = asciiLower(uri.substr(0, separator));
  const std::string rest = uri.substr(separator + 3);
  const auto question = rest.find('?');
  const std::string authorityAndPath = rest.substr(0, question);
  const std::string queryText = question == std::string::npos ? std::string() : rest.substr(question + 1);
  const auto slash = authorityAndPath.find('/');
  result.host = percentDecoded(authorityAndPath.substr(0, slash));
  result.path = slash == std::string::npos ? std::string() : percentDecoded(authorityAndPath.substr(slash + 1));
  std::size_t start = 0;
  while (start <= queryText.size()) {
    auto end = queryText.find('&', start);
    if (end == std::string::npos) end = queryText.size();
    const std::string item = queryText.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const auto equals = item.find('=');
    const std::string key = item.substr(0, equals);
    // Only the value is decoded, and a repeated key keeps its last value. "serial=AB%2012&x" gives
    // serial "AB 12" and an empty x.
    result.query[key] = equals == std::string::npos ? std::string() : percentDecoded(item.substr(equals + 1));
  }
  return result;
}

std::string Connections::Parts::displayHost() const {
  std::string shown = host;
  if (const auto at = shown.rfind('@'); at != std::string::npos) shown.erase(0, at + 1);
  // A bracketed host is returned with its brackets and port, because splitting at colons would
  // break the address inside.
  if (shown.starts_with('[')) return shown;
  std::size_t start = 0;
  while (start < shown.size()) {
    auto end = shown.find(':', start);
    if (end == std::string::npos) end = shown.size();
    // The first non-empty piece between colons is shown, so "printer:9100" becomes "printer".
    if (end > start) return shown.substr(start, end - start);
    start = end + 1;
  }
  return {};
}

Connections::Kind Connections::kind(const SorvaneRIPConnection& connection) {
  const auto p = parts(connection.uri);
  if (!p) return Kind::unknown;
  const std::string& s = p->scheme;
  if (s == "usb") return Kind::usb;
  if (s == "socket" || s == "lpd") return Kind::network;
  if (s == "ippusb" || s == "ipp" || s == "ipps" || s == "http" || s == "https") return Kind::airPrint;
  // For dnssd the host part is a service name, and the service type within it tells the protocol.
  if (s == "dnssd") {
    if (contains(p->host, "._pdl-datastream.")) return Kind::network;
    if (contains(p->host, "._printer.")) return Kind::network;
    // No closing dot here, so both "._ipp." and "._ipps." match.
    if (contains(p->host, "._ipp")) return Kind::airPrint;
    return Kind::network;
  }
  return Kind::unknown;
}

std::string Connections::describe(const SorvaneRIPConnection& connection) {
  const auto p = parts(connection.uri);
  // Without a scheme there is nothing to name the connection by.
  if (!p || p->scheme.empty()) return "Unknown connection";
  const std::string& s = p->scheme;
  if (s == "usb") return "USB";
  if (s == "ippusb") return "USB (AirPrint)";
  if (s == "socket" || s == "lpd") return "Network, " + p->displayHost();
  if (s == "ipp" || s == "ipps" || s == "http" || s == "https") return "Network (AirPrint), " + p->displayHost();
  // The scheme alone does not tell the protocol, so kind() decides. No host is added, since the
  // part holds a service name.
  if (s == "dnssd") return kind(connection) == Kind::airPrint ? "Network (AirPrint)" : "Network (Bonjour)";
  return s;
}

std::optional<std::string> SorvaneRIPConnection::serialSuffix() const {
  const auto p = SorvaneRIPConnections::parts(uri);
  if (!p) return std::nullopt;
  const auto it = p->query.find("serial");
  if (it == p->query.end() || it->second.empty()) return std::nullopt;
  // Counted in code points so that a multi-byte character is never cut: "X1234567" gives "4567",
  // and a serial of four characters or fewer is given whole.
  const std::u32string serial = platform::codePoints(platform::trimCharacters(it->second, "-"));
  return platform::fromCodePoints(serial.size() > 4 ? std::u32string_view(serial).substr(serial.size() - 4)
                                                    : std::u32string_view(serial));
}

std::string Connections::menuTitle(const SorvaneRIPConnection& connection) {
  std::string model = platform::trim(connection.model);
  // The maker's name is removed in whatever case it came and put back in one spelling, so "EPSON
  // Stylus Pro 3880" becomes "Epson Stylus Pro 3880" without doubling the name.
  if (model.size() >= 6 && asciiLower(model.substr(0, 6)) == "epson ") model.erase(0, 6);
  std::string title = model.empty() ? "Printer" : "Epson " + model;
  title += " \u2014 " + describe(connection);
  if (const auto suffix = connection.serialSuffix()) title += " \u00b7 serial \u2026" + *suffix;
  return title;
}

// Tells whether a queue may be pointed at this URI. The checks run on a lower-case copy, so
// spelling in capitals does not change the answer; text without a scheme separator is refused.
bool Connections::isQueueableDevice(const std::string& uri) {
  const std::string lower = asciiLower(uri);
  const auto p = parts(lower);
  if (!p) return false;
  if (p->scheme == "file" || p->scheme == "cups-pdf" || p->scheme == "mdns") return false;
  // Searched in the whole URI, so a match in the path or query refuses it too.
  if (contains(lower, "/dev/null") || contains(lower, "localhost") || contains(lower, "127.0.0.1")) return false;
  // Every loopback address, not only the two spellings above, leads back here.
  if (p->scheme != "dnssd" && isLoopbackHost(p->host)) return false;
  if (p->scheme == "dnssd" && p->path.starts_with("cups")) return false;
  // CUPS serves its own queues under /printers/, and such a URI names a queue, not a device. The
  // pattern has no leading slash because parts() has removed it.
  if ((p->scheme == "ipp" || p->scheme == "ipps" || p->scheme == "http" || p->scheme == "https") &&
      p->path.starts_with("printers/"))
    return false;
  if (contains(uri, "'")) return false;
  return true;
}

std::optional<std::string> Connections::lpdURI(const std::string& address) {
  const std::string text = platform::trimWhitespaceAndNewlines(address);
  if (text.empty()) return std::nullopt;
  if (contains(text, "://")) {
    for (char c : text)
      if (!isAsciiAlnum(c) && !contains("-._~:/?#[]@!$&()*+,;=%", std::string_view(&c, 1))) return std::nullopt;
    if (!isQueueableDevice(text)) return std::nullopt;
    return text;
  }
  // A bare address may hold neither '/' nor '%', so "printer/raw" is refused; a path needs the
  // full URI form.
  for (char c : text)
    if (!isAsciiAlnum(c) && !contains("-.:[]", std::string_view(&c, 1))) return std::nullopt;
  if (!isAsciiAlnum(text[0]) && text[0] != '[') return std::nullopt;
  const std::string uri = "lpd://" + text;
  // The port and brackets are stripped inside the test, so "localhost:515" is refused like
  // "localhost".
  if (isLoopbackHost(text)) return std::nullopt;
  return uri;
}

// Returns 1 for a name in the first list, 2 for one only in the second and 0 for neither, ignoring
// case. A name in both lists counts as the first.
int Connections::membership(const std::string& name, const std::vector<std::string>& first,
                            const std::vector<std::string>& second) {
  const std::string key = platform::lowercased(name);
  for (const std::string& entry : first)
    if (platform::lowercased(entry) == key) return 1;
  for (const std::string& entry : second)
    if (platform::lowercased(entry) == key) return 2;
  return 0;
}

std::string Connections::maskedURI(const std::string& uri) {
  const auto separator = uri.find("://");
  if (separator == std::string::npos) return uri;
  // The search for '@' stops where the authority ends, so one in the path or query is not taken
  // for user information.
  const auto authorityEnd = uri.find_first_of("/?#", separator + 3);
  const auto authority = uri.substr(separator + 3, authorityEnd == std::string::npos ? std::string::npos
                                                                                     : authorityEnd - separator - 3);
  const auto at = authority.rfind('@');
  if (at == std::string::npos) return uri;
  return uri.substr(0, separator + 3) + "***@" + uri.substr(separator + 3 + at + 1);
}

}  // namespace app
