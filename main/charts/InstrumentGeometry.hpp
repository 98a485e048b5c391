/*
 * Describes what an instrument can read and how much blank paper it needs around the patches.
 * accepts tests the patch size alone; strip length and margins are applied by ChartSheetPlanner.
 */
#pragma once
#include <string>
#include <vector>

namespace tool {

// The physical limits of a strip-reading spectrophotometer, in millimetres.
struct InstrumentGeometry {
  std::string name;
  // Includes the margins at both ends of the strip.
  double maxStripLengthMM;
  double minPatchWidthMM;
  double minPatchHeightMM;
  double maxPatchWidthMM = 25.4;
  double maxPatchHeightMM = 25.4;
  // Needed at each end, so it counts twice along a strip.
  double minStripEndMarginMM = 0;
  double minLeadInMM = 6.35;
  double minLeadOutMM = 6.35;

  // The name takes part, so i1Pro and i1Pro 2 differ although their numbers are the same.
  bool operator==(const InstrumentGeometry&) const = default;

  // Inside the minimum and maximum patch size, bounds included.
  bool accepts(double patchWidthMM, double patchHeightMM) const {
    // A NaN size fails these comparisons and is refused.
    return patchWidthMM >= minPatchWidthMM && patchHeightMM >= minPatchHeightMM && patchWidthMM <= maxPatchWidthMM &&
           patchHeightMM <= maxPatchHeightMM;
  }

  static const InstrumentGeometry& i1Pro();
  static const InstrumentGeometry& i1Pro2();
  static const InstrumentGeometry& i1Pro3();
  static const InstrumentGeometry& i1Pro3Plus();
  static const InstrumentGeometry& i1Pro3PlusM3();
  static const InstrumentGeometry& colorMunki();
  static const InstrumentGeometry& dtp70();
  static const std::vector<InstrumentGeometry>& all();
};

}  // namespace tool
