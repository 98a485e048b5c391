#pragma once
#include "shared/measurement/CIELab.hpp"

#include <string>
#include <vector>

namespace shared {

// What every measurement reader implements. processMeasurements() reads the
// lines given at construction once; readers never throw from it.
class MeasurementParser {
 public:
  virtual ~MeasurementParser() = default;
  virtual void processMeasurements() = 0;
  // The Lab readings of the given rows (one row of cells per file line).
  virtual std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) = 0;
};

}  // namespace shared
