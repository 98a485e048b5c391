#pragma once
// The model of the "Printer Model Migration" window: carries an opened .quad
// over to another printer model's layout and saves it as "<name>-<model>".
// Main thread only.
#include "VelinorApp/CurveEditors/QuadToolSession.hpp"

namespace app {

class QuadPrinterMigration : public QuadToolSession {
 public:
  using QuadToolSession::QuadToolSession;

  // The opened file's text, then the migrated .quad text (empty after a
  // writer problem).
  std::string quadText;

  // False, with the alert, for a file that is not a complete curve.
  bool loadQuadFile(std::shared_ptr<QuadDataFile> file);
  void migrate(const std::string& printerModel);
  std::optional<std::string> migrationNotesText() const;
  void resetToOpenedCurve();
  void saveMigratedCurve();
};

}  // namespace app
