#pragma once
// A printer connection: a CUPS device URI and what is known of the printer
// behind it, and the pure operations on device URIs that both printer setup
// windows and the printer search share. No file, process or network access.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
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

  // ---- The printer search: lpinfo's devices and lpstat's queues merged ----
  struct QueueDevice {
    std::string queue;
    std::string uri;
    friend bool operator==(const QueueDevice&, const QueueDevice&) = default;
  };
  struct PrinterModel {  // a driver id the RIP supports and its name
    std::string driver;
    std::string name;
    friend bool operator==(const PrinterModel&, const PrinterModel&) = default;
  };
  using DeviceRecord = std::map<std::string, std::string>;

  static std::vector<SorvaneRIPConnection> parseLpinfoListing(const std::string& text);
  static void finishDeviceRecord(DeviceRecord& record, std::vector<SorvaneRIPConnection>& into);
  static std::vector<QueueDevice> parseQueueDevices(const std::string& text);
  // *ModelName, else *NickName, of the first 16384 bytes of the queue's PPD.
  static std::optional<std::string> ppdModelName(const std::string& queue);
  // The *ModelName (else *NickName) value in the first 16384 bytes of a PPD's text (gzip or plain).
  static std::optional<std::string> ppdModelNameFromPPD(std::span<const std::uint8_t> ppd);
  static std::optional<std::string> modelNumber(const std::string& model);
  static std::vector<std::string> drivers(const std::string& modelNumber, const std::vector<PrinterModel>& models);
  static std::vector<SorvaneRIPConnection> search(const std::vector<SorvaneRIPConnection>& found,
                                                  const std::vector<QueueDevice>& queueDevices,
                                                  const std::vector<PrinterModel>& models);
  static bool sortsBefore(const SorvaneRIPConnection& a, const SorvaneRIPConnection& b);
  // The model a device URI names: a usb path, a Bonjour name, else empty.
  static std::string uriModel(const std::string& uri);
};

}  // namespace app
