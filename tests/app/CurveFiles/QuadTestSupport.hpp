#pragma once
// Builders of .quad text and curves for the curve-file tests.
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include <string>
#include <vector>

namespace curvefiles_test {

inline std::vector<double> rampChannel(double top) {
  std::vector<double> values(256);
  for (int i = 0; i < 256; ++i) values[static_cast<std::size_t>(i)] = top * i / 255.0;
  return values;
}

// A .quad text for the channel codes, each channel a ramp to a different top.
inline std::string quadText(const std::vector<std::string>& codes, const std::vector<std::string>& comments = {"# made by a test"}) {
  std::string text = app::QuadDataFile::headerLine(codes);
  for (const auto& comment : comments) text += "\n" + comment;
  int top = 60000;
  for (const auto& code : codes) {
    text += "\n# " + code + " Curve";
    for (int i = 0; i < 256; ++i) text += "\n" + std::to_string(top * i / 255);
    top -= 5000;
  }
  return text;
}

inline app::QuadDataFile parsed(const std::string& text) {
  app::QuadDataFile document;
  document.rawQuadData = app::QuadDataFile::linesOfText(text);
  document.parseQuadData(document.rawQuadData);
  return document;
}

}  // namespace curvefiles_test
