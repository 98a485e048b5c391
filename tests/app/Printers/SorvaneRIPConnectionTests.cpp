#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include <gtest/gtest.h>

using app::SorvaneRIPConnection;
using app::SorvaneRIPConnections;
using Kind = SorvaneRIPConnections::Kind;

namespace {
SorvaneRIPConnection at(const std::string& uri, const std::string& model = "") { return {uri, model, {}, {}, false}; }
}  // namespace

TEST(SorvaneRIPConnections, SplitsDeviceURIs) {
  const auto usb = SorvaneRIPConnections::parts("usb://EPSON/SC-P900%20Series?serial=X4AB012345&interface=1");
  ASSERT_TRUE(usb);
  EXPECT_EQ(usb->scheme, "usb");
  EXPECT_EQ(usb->host, "EPSON");
  EXPECT_EQ(usb->path, "SC-P900 Series");
  EXPECT_EQ(usb->query, (std::map<std::string, std::string>{{"serial", "X4AB012345"}, {"interface", "1"}}));

  const auto capitals = SorvaneRIPConnections::parts("USB://EPSON/P900");
  EXPECT_EQ(capitals->scheme, "usb");
  EXPECT_EQ(capitals->host, "EPSON");

  EXPECT_EQ(SorvaneRIPConnections::parts("x://h?a=1&&a=2&b")->query,
            (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}}));
  EXPECT_EQ(SorvaneRIPConnections::parts("x://h?v=%ZZ&s%20n=a%20b")->query,
            (std::map<std::string, std::string>{{"v", "%ZZ"}, {"s%20n", "a b"}}));
  EXPECT_EQ(SorvaneRIPConnections::parts("x://h?v=%C3")->query.at("v"), "%C3");
  EXPECT_EQ(SorvaneRIPConnections::parts("x://h?v=%4")->query.at("v"), "%4");
  EXPECT_EQ(SorvaneRIPConnections::parts("usb://?x")->host, "");
  EXPECT_FALSE(SorvaneRIPConnections::parts("EPSON SC-P900"));
}

TEST(SorvaneRIPConnections, KindsAndDescriptions) {
  struct Case {
    std::string uri;
    Kind kind;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"usb://EPSON/SC-P900%20Series?serial=X4AB012345", Kind::usb, "USB"},
      {"ippusb://EPSON/P900", Kind::airPrint, "USB (AirPrint)"},
      {"socket://192.168.1.20:9100", Kind::network, "Network, 192.168.1.20"},
      {"lpd://printer.local/queue", Kind::network, "Network, printer.local"},
      {"ipps://[fe80::1]:631/ipp/print", Kind::airPrint, "Network (AirPrint), [fe80::1]:631"},
      {"dnssd://EPSON%20P900._ipp._tcp.local./?uuid=1", Kind::airPrint, "Network (AirPrint)"},
      {"dnssd://EPSON%20P900._ipps._tcp.local./", Kind::airPrint, "Network (AirPrint)"},
      {"dnssd://EPSON%20P900._pdl-datastream._tcp.local./", Kind::network, "Network (Bonjour)"},
      {"dnssd://EPSON._printer._tcp.local._ipp/", Kind::network, "Network (Bonjour)"},
      {"smb://server/printer", Kind::unknown, "smb"},
      {"EPSON SC-P900", Kind::unknown, "Unknown connection"},
      // No scheme before "://": the menu shows no empty description.
      {"://EPSON/P900", Kind::unknown, "Unknown connection"},
      // A password in the address never shows.
      {"socket://admin:secret@10.0.0.5:9100", Kind::network, "Network, 10.0.0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SorvaneRIPConnections::kind(at(c.uri)), c.kind) << c.uri;
    EXPECT_EQ(SorvaneRIPConnections::describe(at(c.uri)), c.description) << c.uri;
  }
  EXPECT_LT(Kind::usb, Kind::network);
  EXPECT_LT(Kind::network, Kind::airPrint);
  EXPECT_LT(Kind::airPrint, Kind::unknown);
}

TEST(SorvaneRIPConnections, MenuTitlesAndSerials) {
  EXPECT_EQ(SorvaneRIPConnections::menuTitle(at("usb://EPSON/SC-P900?serial=X4AB012345", "EPSON SC-P900 Series")),
            "Epson SC-P900 Series \u2014 USB \u00b7 serial \u20262345");
  EXPECT_EQ(SorvaneRIPConnections::menuTitle(at("usb://EPSON/P700", "  epson SC-P700  ")), "Epson SC-P700 \u2014 USB");
  EXPECT_EQ(SorvaneRIPConnections::menuTitle(at("socket://10.0.0.5")), "Printer \u2014 Network, 10.0.0.5");
  EXPECT_EQ(at("usb://E/P?serial=----12").serialSuffix(), "12");
  EXPECT_EQ(at("usb://E/P?serial=").serialSuffix(), std::nullopt);
  EXPECT_EQ(at("usb://E/P?Serial=1234").serialSuffix(), std::nullopt);
}

TEST(SorvaneRIPConnections, QueueableDevices) {
  for (const char* refused : {"file:///dev/null", "cups-pdf:/", "ipp://localhost/printers/P900",
                              "IPP://server.lan/printers/P900", "dnssd://Mac%20P900._ipp._tcp.local./cups?uuid=1",
                              "lpd://host/it's", "mdns://x", "garbage",
                              // Every loopback address leads back to this computer.
                              "ipp://[::1]:631/ipp/print", "socket://127.0.1.1:9100", "socket://127.1",
                              "lpd://[0:0:0:0:0:0:0:1]/q", "socket://[::ffff:127.0.0.2]:9100",
                              "ipp://printer.localhost/ipp", "socket://user:pw@127.0.0.5"})
    EXPECT_FALSE(SorvaneRIPConnections::isQueueableDevice(refused)) << refused;
  for (const char* accepted : {"dnssd://Epson%20P900._ipp._tcp.local./?uuid=1", "socket://10.0.0.5",
                               "usb://EPSON/SC-P900?serial=1", "ipp://[fe80::1]/ipp/print", "socket://128.0.0.1"})
    EXPECT_TRUE(SorvaneRIPConnections::isQueueableDevice(accepted)) << accepted;
}

TEST(SorvaneRIPConnections, TypedAddresses) {
  EXPECT_EQ(SorvaneRIPConnections::lpdURI("  192.168.1.50 \n"), "lpd://192.168.1.50");
  EXPECT_EQ(SorvaneRIPConnections::lpdURI("printer.local"), "lpd://printer.local");
  EXPECT_EQ(SorvaneRIPConnections::lpdURI("[fe80::1]"), "lpd://[fe80::1]");
  EXPECT_EQ(SorvaneRIPConnections::lpdURI("socket://10.0.0.5:9100"), "socket://10.0.0.5:9100");
  for (const char* refused : {"", "   ", "-printer", "::1", "my printer", "dr\u00fccker", "ipp://server/printers/P900",
                              "[::1]", "127.0.1.1", "localhost", "socket://10.0.0.5/a b"})
    EXPECT_EQ(SorvaneRIPConnections::lpdURI(refused), std::nullopt) << refused;
}

TEST(SorvaneRIPConnections, MembershipIgnoresCase) {
  EXPECT_EQ(SorvaneRIPConnections::membership("Epson_P900", {"epson_p900"}, {"EPSON_P900"}), 1);
  EXPECT_EQ(SorvaneRIPConnections::membership("Epson_P900", {"other"}, {"EPSON_P900"}), 2);
  EXPECT_EQ(SorvaneRIPConnections::membership("Epson_P900", {}, {}), 0);
}

TEST(SorvaneRIPConnections, MasksUserInformation) {
  EXPECT_EQ(SorvaneRIPConnections::maskedURI("ipp://alice:pa%40ss@host:631/ipp/print"), "ipp://***@host:631/ipp/print");
  EXPECT_EQ(SorvaneRIPConnections::maskedURI("usb://EPSON/P900?serial=a@b"), "usb://EPSON/P900?serial=a@b");
  EXPECT_EQ(SorvaneRIPConnections::maskedURI("socket://10.0.0.5"), "socket://10.0.0.5");
}
