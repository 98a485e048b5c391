#pragma once
// The model of the "Ink Channel Remapping" window: every output channel of
// an opened .quad takes one source channel (or none) by its row's choice,
// optionally after a migration to another printer model, and the result is
// saved as "<name>-remap" or "<name>-<model>". Main thread only.
#include "VelinorApp/CurveEditors/QuadToolSession.hpp"
#include "VelinorApp/CurveFiles/ChannelSelection.hpp"

namespace app {

class QuadChannelRemapping : public QuadToolSession {
 public:
  static constexpr int rowCount = 10;

  using QuadToolSession::QuadToolSession;

  QuadCurves sourceCurves;
  std::vector<std::string> sourceInkList;
  // Per row: the ink names of the source channels, then "Empty", and the
  // chosen item; a row at or past the channel count is hidden, with no
  // items and no choice (-1).
  std::vector<std::string> popupItems;
  std::array<int, rowCount> selectedItems{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int visibleRows() const;
  std::string sourceName(int row) const;
  std::string originalQuadText;
  std::string outputQuadText;

  bool loadQuadFile(std::shared_ptr<QuadDataFile> file);
  void rebuildChannelRows();
  // A row's pop-up choice, then the remap.
  void selectSource(int row, int item);
  std::vector<ChannelSelection> currentSelections() const;
  void applyChannelSelections();
  std::optional<std::string> remapNotesText() const;
  void migrate(const std::string& printerModel);
  void resetToOpenedCurve();
  void saveRemappedCurve();
};

}  // namespace app
