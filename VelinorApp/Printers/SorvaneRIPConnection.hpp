#pragma once
// A printer connection: a CUPS device URI and what is known of the printer
// behind it, and the pure operations on device URIs that both printer setup
// windows and the printer search share. No file, process or network access.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SorvaneRIPConnection {
  std::string uri;
  std::string model;
  std::vector<std::string> drivers;
  std::vector<std::string> usedBy;
  bool foundBySearch = false;

  // The last four characters of the URI's "serial" query value, hyphens
  // trimmed from its ends; absent without one.
  std::optional<std::string> serialSuffix() const;

  friend bool operator==(const SorvaneRIPConnection&, const SorvaneRIPConnection&) = default;
};

class SorvaneRIPConnections {
 public:
  struct Parts {
    std::string scheme;  // lower case
    std::string host;    // percent-decoded, port kept
    std::string path;    // percent-decoded, without its leading slash
    std::map<std::string, std::string> query;

    // A bracketed host whole; any other without its port. User information
    // ("user:password@") never shows.
    std::string displayHost() const;
  };

  // Ordered: the printer search sorts one model's connections by it.
  enum class Kind { usb, network, airPrint, unknown };

  static std::optional<Parts> parts(const std::string& uri);
  static Kind kind(const SorvaneRIPConnection& connection);
  static std::string describe(const SorvaneRIPConnection& connection);
  static std::string menuTitle(const SorvaneRIPConnection& connection);
  // A printer device a new queue may print to: not a pseudo-device, not a
  // loopback host, not a shared queue, no single quote.
  static bool isQueueableDevice(const std::string& uri);
  static std::optional<std::string> lpdURI(const std::string& address);
  // 1 when the name is in the first list, 2 when only in the second, else 0;
  // case-blind.
  static int membership(const std::string& name, const std::vector<std::string>& first,
                        const std::vector<std::string>& second);
  // The URI with any "user:password@" replaced, for showing and logging.
  static std::string maskedURI(const std::string& uri);
};

}  // namespace app
