/*
 * Holds an opened .quad, migrates it and saves it for the tool windows. takeFile stores the
 * working file together with a snapshot, and migrateCurves computes from that snapshot while
 * changing the layout of the working file. It returns the curves, and the caller stores them as
 * output. migratedModel and migrationNote describe the current migration and are cleared on
 * opening and on reset.
 */
#include "VelinorApp/CurveEditors/QuadToolSession.hpp"

#include "VelinorApp/CurveEditors/QuadToolAlerts.hpp"
#include "VelinorApp/CurveFiles/InkChannelRules.hpp"
#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

namespace app {

QuadToolSession::QuadToolSession(CurveFilesServices services)
    : services(services), printerModels(toolPrinterModelTitles()) {}

bool QuadToolSession::takeFile(std::shared_ptr<QuadDataFile> file) {
  if (!file) return false;
  file->parseQuadData(file->rawQuadData);
  auto snapshot = QuadFileSnapshot::of(*file);
  if (!snapshot) {
    showNotAQuadCurveAlert(file->fileName, services);
    return false;
  }
  // Members change only from here on, so a refused file leaves the earlier curve and its migration
  // in place.
  quadFile = std::move(file);
  original = std::move(snapshot);
  migratedModel.reset();
  migrationNote.reset();
  selectedPrinterModel = openedPrinterModel();
  return true;
}

std::optional<std::string> QuadToolSession::openedPrinterModel() const {
  if (original)
    if (auto title = printerModelTitle(original->inkList, printerModels)) return title;
  if (printerModels.empty()) return std::nullopt;
  return printerModels.front();
}

std::optional<QuadCurves> QuadToolSession::migrateCurves(const std::string& model) {
  // The layout, the note and the saved name take the group name; alerts show its title.
  const std::string name = printerModelGroupName(model);
  const std::string title = printerModelMenuTitle(name);
  selectedPrinterModel = name;
  if (!quadFile || !original) return std::nullopt;
  const InkList layouts;
  const auto target = layouts.inkList(name);
  // The working layout is compared, not the opened one. After a migration from A to B, picking B
  // again is refused, while picking A is carried out.
  if (target == quadFile->inkList) {
    showQuadToolAlert(quadFile->fileName + " already uses the " + title + " ink channels",
                      "Choose a different printer model to migrate the curve to.", platform::AlertStyle::warning,
                      services);
    return std::nullopt;
  }
  const bool matteBlack = askBlackSlot(target, title, services);
  // The input is the snapshot, so going from A to B and then to C computes A to C and loses
  // nothing to B's layout.
  auto curves = migratedCurves(original->curves, original->inkList, target, matteBlack);
  quadFile->inkList = target;
  quadFile->numInks = int(target.size());
  quadFile->printerInfo = layouts.quadHeader(target);
  migratedModel = name;
  migrationNote = app::migrationNote(name, original->inkList, target, matteBlack);
  return curves;
}

void QuadToolSession::restoreOpened() {
  if (!quadFile || !original) return;
  restoreQuadFile(*quadFile, *original);
  migratedModel.reset();
  migrationNote.reset();
  selectedPrinterModel = openedPrinterModel();
}

std::vector<std::string> QuadToolSession::notesLines() const {
  std::vector<std::string> lines;
  if (original && original->notes && !original->notes->empty()) lines.push_back(*original->notes);
  if (migrationNote) lines.push_back(*migrationNote);
  return lines;
}

std::optional<std::string> QuadToolSession::joinedLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

std::optional<std::string> QuadToolSession::quadTextOrAlert(const QuadCurves& curves) const {
  // Needs an open quadFile; callers check this or have just received curves from migrateCurves.
  const auto result = quadFile->makeQuadText(curves);
  if (const auto* problem = std::get_if<QuadSaveProblem>(&result)) {
    QuadDataFile::showSaveProblem(*problem, &services.alertPresenter());
    return std::nullopt;
  }
  return std::get<QuadText>(result).text;
}

bool QuadToolSession::hasWorkingCurve() const {
  return quadFile && quadFile->outputQuadCurveArray && !quadFile->outputQuadCurveArray->empty();
}

void QuadToolSession::saveWorkingCurve(const std::string& suffix) {
  const std::string name = suggestedQuadFileName(quadFile->fileName, suffix);
  if (quadFile->inkList.empty()) return;
  // The output array is read without a check, so callers test hasWorkingCurve first. A writer
  // problem ends the save before the panel opens.
  const auto text = quadTextOrAlert(*quadFile->outputQuadCurveArray);
  if (!text) return;
  quadFile->presentSavePanel(*text, name, services);
}

}  // namespace app
