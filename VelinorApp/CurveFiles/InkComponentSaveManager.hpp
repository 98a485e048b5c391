#pragma once
// Saves a curve and its measured Lab ramp as a .vlnc ink-component file:
// compact JSON with "inkList", "quad" and "lab".
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "shared/measurement/CIELab.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct CurveFilesServices;

class InkComponentSaveManager {
 public:
  InkComponentSaveManager(std::shared_ptr<QuadDataFile> quadData, std::vector<shared::CIELab> lab);

  std::shared_ptr<QuadDataFile> quadData;
  std::vector<shared::CIELab> lab;

  // The file's text; throws shared::EncodingError for a value that is not a
  // finite number.
  std::string fileText() const;
  // Shows the save panel and writes on confirm. A component that cannot be
  // encoded, or a failed write, shows "Could not save file".
  void save(const CurveFilesServices& services);
};

}  // namespace app
