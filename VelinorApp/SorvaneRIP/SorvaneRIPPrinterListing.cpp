/*
 * Runs lpinfo, if a search is wanted, and then lpstat, and merges both listings with the known
 * models into connections. The two run one after the other, so the caller may wait for the sum of
 * both deadlines, 45 seconds.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPPrinterListing.hpp"

#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"

namespace app {

SorvaneRIPPrinterListing SorvaneRIPPrinterListing::run(bool search, const std::vector<SorvaneRIPConnection>& lastFound,
                                                       const std::vector<SorvaneRIPConnections::PrinterModel>& models,
                                                       const Tools& tools) {
  SorvaneRIPPrinterListing listing;
  listing.found = lastFound;
  if (search) {
    // lpinfo waits 5 s for the backends; the deadline leaves room for slow ones.
    const auto devices = SorvaneRIPInstallation::run(
        tools.lpinfo, {"--include-schemes", "usb,dnssd,snmp", "--timeout", "5", "-l", "-v"}, std::chrono::seconds(30));
    if (devices.status == 0) {
      listing.found = SorvaneRIPConnections::parseLpinfoListing(devices.output);
    } else {
      listing.searchFailed = true;
      listing.searchOutput = devices.output;
    }
  }
  const auto queues = SorvaneRIPInstallation::run(tools.lpstat, {"-v"}, std::chrono::seconds(15));
  // A failed lpstat is not reported: the queue list stays empty and the merge goes on with the
  // found devices alone.
  if (queues.status == 0) listing.queueDevices = SorvaneRIPConnections::parseQueueDevices(queues.output);
  listing.connections = SorvaneRIPConnections::search(listing.found, listing.queueDevices, models);
  return listing;
}

}  // namespace app
