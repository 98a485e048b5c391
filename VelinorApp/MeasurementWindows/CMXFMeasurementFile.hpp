#pragma once
// CxF measurement files (.cmxf): the reflectance spectrum of every measured
// patch, read under D50 and the 2° observer into Lab.

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CMXFMeasurementFile : public shared::MeasurementData, public shared::MeasurementParser {
 public:
  using MeasurementData::MeasurementData;

  struct CMXFPatch {
    std::string objectType;
    long long row = 0;
    long long column = 0;
    long long startWL = 380;
    std::vector<double> reflectance;
  };

  // Every complete object of the document in document order. The parse never
  // loads a DTD, entity or anything outside the text; it stops at a DOCTYPE
  // or the first error, keeping the objects completed before it.
  static std::vector<CMXFPatch> parsePatches(std::string_view document);

  void processMeasurements() override;
  // Not used by this format: its rows are XML, not cells.
  std::vector<shared::CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
};

// Reflectance factors from startWavelength on, every 10 nm, weighted with D50
// and the CIE 1931 2° observer over 380...730 nm (Y 100 for a perfect white).
// A start off the 10 nm grid is taken as the band below it.
CIEXYZ spectralToXYZ(const std::vector<double>& reflectance, long long startWavelength);

}  // namespace app
