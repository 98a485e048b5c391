#pragma once
// A 21-step gray wedge written as CGATS or .ti3 text, damaged as files get
// damaged: rows left out, a blank line, a NUMBER_OF_SETS that is not the
// rows', data rows separated by spaces, XYZ readings only.

#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

struct DamagedWedge {
  enum class Format { cgats, ti3 };
  // The device column: none, GRAY (CGATS) or RGB_R (.ti3) as 5 × step, or
  // GRAY_K as 100 - 5 × step.
  enum class Device { none, value, blackInk };

  Format format = Format::cgats;
  Device device = Device::value;
  std::vector<int> left{};  // steps whose row is left out
  int blankAfter = -1;      // a blank line after this step's row
  int sets = 0;             // NUMBER_OF_SETS; 0 for the rows written
  bool spacedRows = false;  // CGATS data rows separated by spaces
  bool xyzOnly = false;     // XYZ_X XYZ_Y XYZ_Z instead of LAB_L LAB_A LAB_B

  // L* of a step: paper 95.2, full ink 16.75 (Dmax 1.648).
  static double lightnessAt(int step) { return 95.2 - 78.45 * std::pow(step / 20.0, 0.9); }

  std::string text() const {
    const std::string sep = format == Format::cgats ? "\t" : " ";
    const std::string rowSep = spacedRows ? " " : sep;
    const std::string column = device == Device::none        ? ""
                               : device == Device::blackInk ? "GRAY_K"
                               : format == Format::cgats    ? "GRAY"
                                                            : "RGB_R";
    std::vector<std::string> rows;
    for (int step = 0; step <= 20; ++step) {
      if (std::find(left.begin(), left.end(), step) != left.end()) continue;
      std::string row = std::to_string(step + 1);
      if (device != Device::none)
        row += rowSep + std::to_string(device == Device::blackInk ? 100 - 5 * step : 5 * step);
      row += rowSep + platform::formatC("%.2f", lightnessAt(step)) + rowSep + "0.10" + rowSep + "-0.20";
      rows.push_back(row);
      if (step == blankAfter) rows.push_back("");
    }
    int count = sets;
    if (!count)
      for (const auto& row : rows) count += !row.empty();
    const std::string values = xyzOnly ? "XYZ_X" + sep + "XYZ_Y" + sep + "XYZ_Z" : "LAB_L" + sep + "LAB_A" + sep + "LAB_B";
    const std::string fields = "SAMPLE_ID" + (column.empty() ? "" : sep + column) + sep + values;
    const std::string head = format == Format::cgats ? "CGATS.17\nORIGINATOR\t\"test\"\n" : "CTI3\n\n";
    std::string text = head + "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS" + sep +
                       std::to_string(count) + "\nBEGIN_DATA\n";
    for (const auto& row : rows) text += row + "\n";
    return text + "END_DATA\n";
  }
};

}  // namespace testsupport
