#pragma once
// What the printer-model migration and the channel remapping windows share:
// the opened curve and its snapshot, the migration to another printer
// model's layout (always from the opened file), the notes, and saving
// through the .quad save panel. The windows' models derive from it; the
// windows show its state. Main thread only.
#include "VelinorApp/CurveEditors/QuadFileSnapshot.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class QuadToolSession {
 public:
  explicit QuadToolSession(CurveFilesServices services = {});
  virtual ~QuadToolSession() = default;

  CurveFilesServices services;
  // The working curve.
  std::shared_ptr<QuadDataFile> quadFile;
  std::optional<QuadFileSnapshot> original;
  std::optional<std::string> migratedModel;
  std::optional<std::string> migrationNote;
  // Group names ("P600-P800"); the pop-up shows their titles.
  const std::vector<std::string> printerModels;
  // The group name of the printer pop-up's choice; set on opening and
  // resetting, and by a pick.
  std::optional<std::string> selectedPrinterModel;
  // The auto-install check box.
  bool autoInstall = false;

 protected:
  // Parses the file and takes it when it is a complete curve; otherwise shows
  // the "is not a QuadToneRIP curve" alert and keeps the earlier state.
  bool takeFile(std::shared_ptr<QuadDataFile> file);
  // The opened layout's title among printerModels, else the first.
  std::optional<std::string> openedPrinterModel() const;
  // Sets the working curve's layout to the model's (a group name or title)
  // and records the migration; the migrated curves, or none when that layout
  // is the one the curve has (after the "already uses" alert) or no curve is open.
  std::optional<QuadCurves> migrateCurves(const std::string& model);
  // The opened file back; no migration.
  void restoreOpened();
  // The opened file's notes (when not empty), then the migration note.
  std::vector<std::string> notesLines() const;
  static std::optional<std::string> joinedLines(const std::vector<std::string>& lines);
  // The .quad text of the curves, or the writer's alert and none.
  std::optional<std::string> quadTextOrAlert(const QuadCurves& curves) const;
  // Proposes the opened name with the suffix and hands the text to the save panel.
  void saveWorkingCurve(const std::string& suffix);
  bool hasWorkingCurve() const;
};

}  // namespace app
