/*
 * Carries the opened curve to another printer model and keeps the shown text in step with it. The
 * base session does the layout change and the saving; this class puts the result into quadFile and
 * quadText.
 */
#include "VelinorApp/CurveEditors/QuadPrinterMigration.hpp"

#include "VelinorApp/CurveEditors/QuadToolAlerts.hpp"

namespace app {

bool QuadPrinterMigration::loadQuadFile(std::shared_ptr<QuadDataFile> file) {
  if (!takeFile(std::move(file))) return false;
  quadFile->outputQuadCurveArray = original->curves;
  quadText = original->text;
  return true;
}

void QuadPrinterMigration::migrate(const std::string& printerModel) {
  auto curves = migrateCurves(printerModel);
  // None means the same layout or no open file; the text and the output curves then stay as they
  // were.
  if (!curves) return;
  quadFile->outputQuadCurveArray = *curves;
  quadFile->quadNotes = migrationNotesText();
  quadText = quadTextOrAlert(*curves).value_or("");
}

std::optional<std::string> QuadPrinterMigration::migrationNotesText() const { return joinedLines(notesLines()); }

void QuadPrinterMigration::resetToOpenedCurve() {
  if (!quadFile || !original) return;
  restoreOpened();
  quadText = original->text;
}

void QuadPrinterMigration::saveMigratedCurve() {
  if (!hasWorkingCurve()) {
    showQuadToolAlert("Open a .quad file first", "Open or drop a QuadToneRIP curve, choose the printer model, then save.",
                      platform::AlertStyle::warning, services);
    return;
  }
  if (!migratedModel) {
    showQuadToolAlert("Choose a printer model first",
                      "The curve is unchanged from the opened file. Pick the model to migrate it to, then save.",
                      platform::AlertStyle::warning, services);
    return;
  }
  quadFile->autoInstall = autoInstall;
  // Built again from the opened notes plus one migration note, so saving twice does not repeat the
  // note.
  quadFile->quadNotes = migrationNotesText();
  saveWorkingCurve("-" + *migratedModel);
}

}  // namespace app
