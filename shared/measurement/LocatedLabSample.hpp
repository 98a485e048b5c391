#pragma once
#include "shared/measurement/CIELab.hpp"

#include <string>

namespace shared {

// One reading with where it came from: its patch name (empty when the file has
// none) and its position in the reading order, counted from 0.
struct LocatedLabSample {
  std::string sampleName;
  int readIndex = 0;
  CIELab lab;

  friend bool operator==(const LocatedLabSample&, const LocatedLabSample&) = default;
};

}  // namespace shared
