#pragma once
// The opened .quad as it was, kept by the two .quad tool windows so that
// every migration and every reset starts from it. Pure values.
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct QuadFileSnapshot {
  QuadCurves curves;
  std::vector<std::string> inkList;
  std::string header;
  std::optional<std::string> notes;
  std::string text;

  // A parsed file that is a complete curve (one 256-value channel per
  // label); none otherwise.
  static std::optional<QuadFileSnapshot> of(const QuadDataFile& quadFile);
};

// Curves (input and output), ink list, ink count, header and notes back.
void restoreQuadFile(QuadDataFile& quadFile, const QuadFileSnapshot& snapshot);

}  // namespace app
