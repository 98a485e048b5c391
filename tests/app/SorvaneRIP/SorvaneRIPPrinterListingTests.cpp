#include "VelinorApp/SorvaneRIP/SorvaneRIPPrinterListing.hpp"

#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/SorvaneDriverTree.hpp"

#include <gtest/gtest.h>

using namespace app;
using testsupport::SorvaneDriverTree;

TEST(SorvaneRIPPrinterListing, SearchListsTheP900FirstAndKeepsDevicesWhenRefused) {
  testsupport::CupsRig rig;
  SorvaneDriverTree tree;
  // The menu title shortens this serial number to its last four characters, 2345.
  const std::string usb = "usb://EPSON/SC-P900%20Series?serial=X4AB012345";
  const std::string devices = "Device: uri = " + usb +
                              "\n        class = direct\n        info = EPSON SC-P900 Series\n"
                              "        device-id = MFG:EPSON;MDL:SC-P900 Series;\n"
                              "Device: uri = socket://10.0.0.9\n        class = network\n        info = EPSON ET-8550\n";
  SorvaneRIPPrinterListing::Tools tools;
  tools.lpinfo = tree.standInLpinfo(devices);
  rig.addFileQueue("Office", "velinor-keep.ppd");
  const auto models = SorvaneRIPInstallation::printerModels();

  const auto listing = SorvaneRIPPrinterListing::run(true, {}, models, tools);
  EXPECT_FALSE(listing.searchFailed);
  ASSERT_FALSE(listing.connections.empty());
  EXPECT_EQ(SorvaneRIPConnections::menuTitle(listing.connections[0]),
            "Epson SC-P900 Series \u2014 USB \u00b7 serial \u20262345");
  // The device's model is matched to a driver among the models passed in.
  EXPECT_EQ(listing.connections[0].drivers, std::vector<std::string>{"escp2-p900"});
  // The rig's queue prints to a file: device, which is not a printer.
  ASSERT_EQ(listing.queueDevices.size(), 1u);
  EXPECT_EQ(listing.queueDevices[0].queue, "Office");

  tools.lpinfo = tree.standInLpinfo("", true);
  // The earlier finds go in as an argument; the connections can be kept only because the caller
  // hands them back.
  const auto refused = SorvaneRIPPrinterListing::run(true, listing.found, models, tools);
  EXPECT_TRUE(refused.searchFailed);
  EXPECT_EQ(refused.searchOutput, "lpinfo: Forbidden");
  EXPECT_EQ(refused.connections, listing.connections);

  // A plain refresh does not search at all.
  const auto plain = SorvaneRIPPrinterListing::run(false, listing.found, models, tools);
  EXPECT_FALSE(plain.searchFailed);
  EXPECT_EQ(plain.connections, listing.connections);
}
