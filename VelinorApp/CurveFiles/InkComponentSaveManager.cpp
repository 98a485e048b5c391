#include "VelinorApp/CurveFiles/InkComponentSaveManager.hpp"

#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "platform/core/Files.hpp"
#include "shared/formats/EncodingError.hpp"
#include "shared/formats/JSONCoding.hpp"

namespace app {

InkComponentSaveManager::InkComponentSaveManager(std::shared_ptr<QuadDataFile> quadData,
                                                 std::vector<shared::CIELab> lab)
    : quadData(std::move(quadData)), lab(std::move(lab)) {}

std::string InkComponentSaveManager::fileText() const {
  // The coded ink component: name and notes are not carried into the file.
  nlohmann::ordered_json object;
  object["inkList"] = quadData ? quadData->inkList : std::vector<std::string>{};
  const QuadCurves curves = quadData && quadData->outputQuadCurveArray ? *quadData->outputQuadCurveArray : QuadCurves{};
  object["quad"] = shared::json::Encode<QuadCurves>::to(curves, "quad");
  nlohmann::json labList = nlohmann::json::array();
  for (std::size_t i = 0; i < lab.size(); ++i) {
    const std::string path = shared::json::elementPath("lab", i);
    labList.push_back(shared::json::Encode<std::vector<double>>::to({lab[i].L, lab[i].a, lab[i].b}, path));
  }
  object["lab"] = std::move(labList);
  return object.dump();
}

void InkComponentSaveManager::save(const CurveFilesServices& services) {
  std::string text;
  try {
    text = fileText();
  } catch (const shared::EncodingError& error) {
    showCouldNotSaveFile(services, error.what());
    return;
  }
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.canCreateDirectories = true;
  request.allowedTypes = {"vlnc"};
  const auto response = services.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  writeOrWarn(services, response.paths.front(), text);
}

}  // namespace app
