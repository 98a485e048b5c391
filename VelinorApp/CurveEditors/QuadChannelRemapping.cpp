/*
 * Keeps a source set of curves and ink labels apart from the document's output, so each choice is
 * remapped from the source and never from an earlier remap. Loading, migrating and resetting
 * replace that source and then rebuild the rows. A choice or a migration goes through
 * currentSelections() to new output curves, notes and text. The source and the rows must be
 * replaced together, because a selection is an index into the ink list.
 */
#include "VelinorApp/CurveEditors/QuadChannelRemapping.hpp"

#include "VelinorApp/CurveEditors/QuadToolAlerts.hpp"
#include "VelinorApp/CurveFiles/InkChannelRules.hpp"

namespace app {

bool QuadChannelRemapping::loadQuadFile(std::shared_ptr<QuadDataFile> file) {
  if (!takeFile(std::move(file))) return false;
  sourceCurves = original->curves;
  sourceInkList = original->inkList;
  quadFile->outputQuadCurveArray = original->curves;
  originalQuadText = original->text;
  outputQuadText = original->text;
  rebuildChannelRows();
  return true;
}

int QuadChannelRemapping::visibleRows() const { return std::min(int(sourceInkList.size()), rowCount); }

std::string QuadChannelRemapping::sourceName(int row) const {
  return row >= 0 && std::size_t(row) < sourceInkList.size() ? inkNameFromChannelLabel(sourceInkList[std::size_t(row)])
                                                             : std::string();
}

void QuadChannelRemapping::rebuildChannelRows() {
  // An item's index is its source channel's index, so "Empty" has the index equal to the ink
  // count: with 8 inks it is item 8, and rows 8 and 9 get -1.
  popupItems.clear();
  for (const auto& label : sourceInkList) popupItems.push_back(inkNameFromChannelLabel(label));
  popupItems.push_back("Empty");
  for (int row = 0; row < rowCount; ++row) selectedItems[std::size_t(row)] = row < int(sourceInkList.size()) ? row : -1;
}

void QuadChannelRemapping::selectSource(int row, int item) {
  if (row < 0 || row >= visibleRows()) return;
  selectedItems[std::size_t(row)] = item;
  applyChannelSelections();
}

std::vector<ChannelSelection> QuadChannelRemapping::currentSelections() const {
  std::vector<ChannelSelection> selections;
  const int names = int(sourceInkList.size());
  for (int i = 0; i < names; ++i) {
    // Channels past the tenth have no row to choose from, so they keep their own source.
    if (i >= rowCount) {
      selections.push_back({i, false});
      continue;
    }
    const int s = selectedItems[std::size_t(i)];
    // Both "Empty" (index equal to names) and -1 fail this range test and give an empty channel.
    selections.push_back(s >= 0 && s < names ? ChannelSelection{s, false} : ChannelSelection{0, true});
  }
  return selections;
}

void QuadChannelRemapping::applyChannelSelections() {
  if (!quadFile || sourceCurves.empty()) return;
  const auto remapped = remappedCurves(sourceCurves, currentSelections());
  quadFile->outputQuadCurveArray = remapped;
  quadFile->quadNotes = remapNotesText();
  // The text becomes empty when none could be made, while the curves and notes above are already
  // stored.
  outputQuadText = quadTextOrAlert(remapped).value_or("");
}

std::optional<std::string> QuadChannelRemapping::remapNotesText() const {
  auto lines = notesLines();
  if (auto summary = remapSummary(currentSelections(), sourceInkList)) lines.push_back(*summary);
  return joinedLines(lines);
}

void QuadChannelRemapping::migrate(const std::string& printerModel) {
  auto curves = migrateCurves(printerModel);
  if (!curves) return;
  quadFile->inputQuadCurveArray = *curves;
  sourceCurves = *curves;
  sourceInkList = quadFile->inkList;
  // Puts every row back on its own channel, so choices made before the migration are dropped.
  rebuildChannelRows();
  applyChannelSelections();
}

void QuadChannelRemapping::resetToOpenedCurve() {
  if (!quadFile || !original) return;
  restoreOpened();
  sourceCurves = original->curves;
  sourceInkList = original->inkList;
  rebuildChannelRows();
  outputQuadText = original->text;
}

void QuadChannelRemapping::saveRemappedCurve() {
  if (!hasWorkingCurve()) {
    showQuadToolAlert("Open a .quad file first", "Open or drop a QuadToneRIP curve, choose the channels, then save.",
                      platform::AlertStyle::warning, services);
    return;
  }
  quadFile->autoInstall = autoInstall;
  // Loading does not compose notes, so a save without any choice made gets them here.
  quadFile->quadNotes = remapNotesText();
  saveWorkingCurve(migratedModel ? "-" + *migratedModel : "-remap");
}

}  // namespace app
