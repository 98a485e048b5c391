#pragma once
// The two CUPS listings both printer setup windows run on a background work
// item: lpinfo's devices (only when a search is asked for) and lpstat's
// queue devices, merged by the printer search. Blocks its caller.

#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct SorvaneRIPPrinterListing {
  struct Tools {
    std::filesystem::path lpinfo = "/usr/sbin/lpinfo";
    std::filesystem::path lpstat = "/usr/bin/lpstat";
  };

  std::vector<SorvaneRIPConnection> found;  // the devices to keep for the next refresh
  std::vector<SorvaneRIPConnections::QueueDevice> queueDevices;
  std::vector<SorvaneRIPConnection> connections;
  bool searchFailed = false;  // a search was asked for and lpinfo failed
  std::string searchOutput;   // lpinfo's output when it failed

  // Without a search, or when it fails, the last found devices stand.
  static SorvaneRIPPrinterListing run(bool search, const std::vector<SorvaneRIPConnection>& lastFound,
                                      const std::vector<SorvaneRIPConnections::PrinterModel>& models,
                                      const Tools& tools);
  static SorvaneRIPPrinterListing run(bool search, const std::vector<SorvaneRIPConnection>& lastFound,
                                      const std::vector<SorvaneRIPConnections::PrinterModel>& models) {
    return run(search, lastFound, models, Tools());
  }
};

}  // namespace app
