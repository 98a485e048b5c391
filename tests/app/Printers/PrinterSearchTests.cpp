#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include "platform/core/DriverRoots.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using app::SorvaneRIPConnection;
using app::SorvaneRIPConnections;
using Models = std::vector<SorvaneRIPConnections::PrinterModel>;
namespace fs = std::filesystem;

namespace {

const std::string p900USB = "usb://EPSON/SC-P900%20Series?serial=X4AB012345";

const std::string listing =
    "Device: uri = " + p900USB +
    "\n"
    "        class = direct\n"
    "        info = EPSON SC-P900 Series\n"
    "        make-and-model = EPSON SC-P900 Series\n"
    "        device-id = MFG:EPSON;CMD:ESCPL2,BDC;MDL:SC-P900 Series;CLS:PRINTER;\n"
    "        location = \n"
    "Device: uri = file:///dev/null\n"
    "        class = file\n";

const Models models = {{"escp2-p700", "Epson SureColor P700"},
                       {"escp2-p900", "Epson SureColor P900"},
                       {"escp2-p9000", "Epson SureColor P9000"},
                       {"escp2-p5000ce", "Epson SureColor P5000 Commercial Edition"},
                       {"escp2-p5000se", "Epson SureColor P5000 Standard Edition"},
                       {"escp2-artisan1430", "Epson Artisan 1430"}};

std::vector<std::string> models_(const std::vector<SorvaneRIPConnection>& list) {
  std::vector<std::string> r;
  for (const auto& c : list) r.push_back(c.model);
  return r;
}

}  // namespace

TEST(PrinterSearch, ParsesDeviceListings) {
  const auto parsed = SorvaneRIPConnections::parseLpinfoListing(listing);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0], (SorvaneRIPConnection{p900USB, "SC-P900 Series", {}, {}, false}));

  const auto fallbacks = SorvaneRIPConnections::parseLpinfoListing(
      "Device: uri = usb://EPSON/A\n device-id = MFG:EPSON;MDL:;\n make-and-model = EPSON A MM\n"
      "Device: uri = usb://EPSON/B\n make-and-model = Unknown\n info = EPSON B info\n"
      "Device: uri = usb://EPSON/C\n device-id = mdl:P700\n"
      "Device: uri = usb://EPSON/SC-P800%20Series\n"
      "Device: uri = dnssd://EPSON%20P700._ipp._tcp.local./\n"
      "Device: uri = ippusb://EPSONX/ipp\n"
      "Device: uri = socket://10.0.0.5\n"
      "Device: class = network\n class = direct\n"
      "Device: uri = usb://EPSON/A\n"
      "not a record line\n");
  EXPECT_EQ(models_(fallbacks), (std::vector<std::string>{"EPSON A MM", "EPSON B info", "P700", "SC-P800 Series",
                                                          "EPSON P700", "EPSONX", "", "A"}));
}

TEST(PrinterSearch, ParsesQueueListings) {
  EXPECT_EQ(SorvaneRIPConnections::parseQueueDevices("device for Office: socket://10.0.0.9\nno colon here\n"
                                                     "device for Empty: \n\nGerät für P900: " +
                                                     p900USB + "\n"),
            (std::vector<SorvaneRIPConnections::QueueDevice>{{"Office", "socket://10.0.0.9"}, {"P900", p900USB}}));
}

TEST(PrinterSearch, ModelNumbersAndDrivers) {
  EXPECT_EQ(SorvaneRIPConnections::modelNumber("EPSON SC-P900 Series"), "P900");
  EXPECT_EQ(SorvaneRIPConnections::modelNumber("Stylus Photo r3000"), "R3000");
  EXPECT_EQ(SorvaneRIPConnections::modelNumber("ET-8550 Series"), "8550");
  EXPECT_EQ(SorvaneRIPConnections::modelNumber("XP900"), std::nullopt);
  EXPECT_EQ(SorvaneRIPConnections::drivers("P900", models), std::vector<std::string>{"escp2-p900"});
  EXPECT_EQ(SorvaneRIPConnections::drivers("P5000", models),
            (std::vector<std::string>{"escp2-p5000ce", "escp2-p5000se"}));
  EXPECT_EQ(SorvaneRIPConnections::drivers("1430", models), std::vector<std::string>{"escp2-artisan1430"});
  EXPECT_TRUE(SorvaneRIPConnections::drivers("000", models).empty());
}

TEST(PrinterSearch, MergesQueuesAndOrders) {
  const fs::path ppd = testsupport::temporaryHome() / "ppd";
  fs::create_directories(ppd);
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = ppd;
  platform::DriverRoots::setCurrent(roots);
  std::ofstream(ppd / "Lpd700.ppd") << "*PPD-Adobe: \"4.3\"\n*ModelName: \"EPSON SC-P700 Series\"\n";
  // *ModelName as the very first line is not seen: *NickName answers.
  std::ofstream(ppd / "First.ppd") << "*ModelName: \"EPSON SC-P700 Series\"\n*NickName: \"Epson nick 9000\"\n";

  auto found = SorvaneRIPConnections::parseLpinfoListing(listing);
  found.push_back({"dnssd://EPSON%20SC-P900._pdl-datastream._tcp.local./", "SC-P900 Series", {}, {}, false});
  found.push_back({"ipp://10.0.0.7/ipp/print", "EPSON SC-P900 Series", {}, {}, false});
  found.push_back({"socket://10.0.0.8", "Office Laser", {}, {}, false});
  found.push_back({"usb://Canon/X", "Canon Pixma", {}, {}, false});
  found.push_back({"usb://EPSON/Other", "Stylus", {}, {}, false});
  found.push_back({"file:///dev/null", "Null", {}, {}, false});
  found.push_back({p900USB, "duplicate", {}, {}, false});
  const std::vector<SorvaneRIPConnections::QueueDevice> queues = {
      {"P900a", p900USB}, {"P900b", p900USB}, {"Lpd700", "lpd://10.0.0.5/"}, {"First", "socket://10.0.0.6"},
      {"Loop", "ipp://localhost/printers/x"}, {"Share", "ipp://server/printers/p"}};
  const auto result = SorvaneRIPConnections::search(found, queues, models);
  ASSERT_EQ(result.size(), 6u);
  EXPECT_EQ(result[0].uri, "socket://10.0.0.6");
  EXPECT_EQ(result[0].model, "Epson nick 9000");
  EXPECT_EQ(result[0].drivers, std::vector<std::string>{"escp2-p9000"});
  EXPECT_EQ(result[1].uri, "lpd://10.0.0.5/");
  EXPECT_EQ(result[1].model, "EPSON SC-P700 Series");
  EXPECT_EQ(result[1].drivers, std::vector<std::string>{"escp2-p700"});
  EXPECT_FALSE(result[1].foundBySearch);
  EXPECT_EQ(result[2].uri, p900USB);
  EXPECT_EQ(result[2].usedBy, (std::vector<std::string>{"P900a", "P900b"}));
  EXPECT_TRUE(result[2].foundBySearch);
  EXPECT_EQ(SorvaneRIPConnections::menuTitle(result[2]), "Epson SC-P900 Series \u2014 USB \u00b7 serial \u20262345");
  EXPECT_EQ(SorvaneRIPConnections::kind(result[3]), SorvaneRIPConnections::Kind::network);
  EXPECT_EQ(SorvaneRIPConnections::kind(result[4]), SorvaneRIPConnections::Kind::airPrint);
  // Kept for the maker's name alone, after every printer with a driver.
  EXPECT_EQ(result[5].uri, "usb://EPSON/Other");
  EXPECT_TRUE(result[5].drivers.empty());
  platform::DriverRoots::reset();
}

TEST(PrinterSearch, RealLpinfoLayoutParses) {
  testsupport::CupsRig rig;
  const std::string output = rig.tool("/usr/sbin/lpinfo", {"-l", "-v", "--include-schemes", "socket"}, true);
  // The network backends list themselves ("ipps", "socket", ...): records
  // without a device URI, which the merge leaves out.
  const auto parsed = SorvaneRIPConnections::parseLpinfoListing(output);
  EXPECT_FALSE(parsed.empty()) << output;
  EXPECT_TRUE(SorvaneRIPConnections::search(parsed, {}, models).empty());
  const auto blocks = SorvaneRIPConnections::parseLpinfoListing(output + listing);
  EXPECT_EQ(blocks.back().uri, p900USB);
}
