#pragma once
#include "shared/measurement/CIELab.hpp"

namespace shared {

// One reading with the device value (gray level or percentage, in the file's
// own scale) its patch was printed from.
struct DeviceLabSample {
  int device = 0;
  CIELab lab;

  friend bool operator==(const DeviceLabSample&, const DeviceLabSample&) = default;
};

}  // namespace shared
