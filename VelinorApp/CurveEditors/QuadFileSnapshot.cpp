/*
 * Copies a parsed .quad file into plain values and writes them back on a reset. A snapshot exists
 * only for a file with one curve per ink label and 256 values per curve, so its curves and labels
 * can be indexed together.
 */
#include "VelinorApp/CurveEditors/QuadFileSnapshot.hpp"

#include <algorithm>

namespace app {

std::optional<QuadFileSnapshot> QuadFileSnapshot::of(const QuadDataFile& quadFile) {
  const auto& curves = quadFile.inputQuadCurveArray;
  if (!curves || curves->empty() || curves->size() != quadFile.inkList.size()) return std::nullopt;
  if (!std::all_of(curves->begin(), curves->end(), [](const auto& channel) { return channel.size() == 256; }))
    return std::nullopt;
  QuadFileSnapshot snapshot;
  snapshot.curves = *curves;
  snapshot.inkList = quadFile.inkList;
  snapshot.header = quadFile.printerInfo;
  snapshot.notes = quadFile.quadNotes;
  for (std::size_t i = 0; i < quadFile.rawQuadData.size(); ++i)
    snapshot.text += (i ? "\n" : "") + quadFile.rawQuadData[i];
  return snapshot;
}

void restoreQuadFile(QuadDataFile& quadFile, const QuadFileSnapshot& snapshot) {
  quadFile.inputQuadCurveArray = snapshot.curves;
  // The output is reset as well as the input, so a migrated result does not outlive the reset.
  quadFile.outputQuadCurveArray = snapshot.curves;
  quadFile.inkList = snapshot.inkList;
  quadFile.numInks = int(snapshot.inkList.size());
  quadFile.printerInfo = snapshot.header;
  quadFile.quadNotes = snapshot.notes;
}

}  // namespace app
