#pragma once
// The printer-model groups, the group chosen in a window, and the group
// titles its pop-up menu offers. Shared by the windows that show them.
#include <string>
#include <vector>

namespace app {

// A group has two spellings: the name the ink-layout lookup takes and .quad
// notes and saved file names carry ("P600-P800"), and the title every pop-up
// and alert shows ("P600/P800"). Windows show titles and hand on names.
struct PrinterModelGroup {
  std::string name;
  std::string title;
};

// The ten groups, in pop-up order.
const std::vector<PrinterModelGroup>& printerModelGroups();
// The title shown for a group; a title or an unknown text comes back unchanged.
std::string printerModelMenuTitle(const std::string& nameOrTitle);
// The name of a group given by title or name; an unknown text comes back unchanged.
std::string printerModelGroupName(const std::string& titleOrName);

class PrinterModelNames {
 public:
  std::string name = "P600-P800";
  std::vector<std::string> supportedPrinters = menuTitles();

 private:
  static std::vector<std::string> menuTitles();
};

}  // namespace app
