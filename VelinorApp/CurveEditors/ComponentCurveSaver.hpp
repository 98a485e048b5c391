#pragma once
// What "Save" of the component curve editor does once the component on show
// is committed: caps every component into the .quad range, writes per the
// save mode, and reports the capped channels after a save that wrote
// something. Main thread; panels and alerts are modal, writes synchronous.
#include "VelinorApp/CurveEditors/ComponentCurves.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/VLN_Profile.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class ComponentSaveMode { individualQuadFiles, individualComponentFiles, combinedProfile };

// Item 0, 1 or 2 of the save-mode pop-up; anything else is the combined mode.
ComponentSaveMode componentSaveMode(int selectedIndex);

class ComponentCurveSaver {
 public:
  // Edits the profile and the capping records in place; both outlive it.
  ComponentCurveSaver(VLN_Profile& profile, std::map<int, std::vector<CappedChannel>>& cappedChannels,
                      CurveFilesServices services = {});

  // Steps after the commit: cap, write by the mode, report when written.
  void save(ComponentSaveMode mode, bool fiftyOneSteps);

  void capAllComponents();
  bool saveIndividualQuadFiles();
  bool saveIndividualComponentFiles();
  bool saveCombinedProfile(bool fiftyOneSteps);
  std::optional<std::filesystem::path> chooseSaveFolder();
  void reportCappedChannels();

  struct Summary {
    std::vector<std::string> lines;
    bool anyByBoost = false;
  };
  Summary cappingSummaryLines() const;

  // The .quad text of a component, or why it cannot be written.
  static QuadTextResult componentQuadText(const VLN_InkComponent& component);
  // The pretty-printed .vlnc JSON ("ink" and "notes" left out).
  static std::string componentJSON(const VLN_InkComponent& component);

 private:
  void showAlert(const std::string& message, const std::string& informative);
  void showFailures(const std::vector<std::string>& lines, int saved);

  VLN_Profile& profile_;
  std::map<int, std::vector<CappedChannel>>& cappedChannels_;
  CurveFilesServices services_;
};

}  // namespace app
