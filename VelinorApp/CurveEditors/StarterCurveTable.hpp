#pragma once
// Which shipped curves the curve editor offers for a printer model and an
// alternative process: the starter curve, the blocking-density test curve
// and, for photogravure, the open-bite curve (which also serves as the test
// curve). Constant tables; no files are read here.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

class StarterCurveTable {
 public:
  enum class Group { A, B, C };

  struct Choice {
    std::string starterCurve;
    // Unset for a printer model outside the groups: the test curve and the
    // process set-up stay as they were.
    std::optional<std::string> testCurve;
    bool photogravure = false;
  };

  static const std::vector<std::string>& printerModelList();
  static const std::vector<std::string>& processList();
  // The twelve test-curve resource names, by index.
  static const std::vector<std::string>& blockingCurves();
  // Every curve the table names plus blockingCurves, each once.
  static std::vector<std::string> allResources();

  // Models compared exactly.
  static std::optional<Group> group(const std::string& printerModel);
  // A process not in the table counts as "Standard Process Curve".
  static Choice lookUp(const std::string& printerModel, const std::string& process);
  // "PtPd", "Cyanotype", "AgCl", "MG", "DTP" (both photogravure processes)
  // or "Standard", by the process popup's index.
  static std::string suggestedName(int processIndex);

  // The resource's file when it is a regular file in the folder; a name that
  // is not a single plain file name is never looked up.
  static std::optional<std::filesystem::path> resource(const std::filesystem::path& folder, const std::string& name);
};

}  // namespace app
