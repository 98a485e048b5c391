#pragma once
// The printer-model group chosen in a window, and the group titles its
// pop-up menu offers. Shared by the windows that show it.
#include <string>
#include <vector>

namespace app {

class PrinterModelNames {
 public:
  std::string name = "P600-P800";
  std::vector<std::string> supportedPrinters{"1400/1430", "P400",
                                             "x800-x890", "P600/P800",
                                             "P700/P900", "P4000/P6000/P8000",
                                             "x900",      "P5000/P7000/P9000",
                                             "x600",      "R1800"};
};

}  // namespace app
