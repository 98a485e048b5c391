/*
 * Turns a curve and its Lab ramp into compact JSON text and writes it where the user chooses.
 * save() calls fileText() before it opens the panel, so a value that cannot be encoded is reported
 * before the user has picked a place.
 */
#include "VelinorApp/CurveFiles/InkComponentSaveManager.hpp"

#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "platform/core/Files.hpp"
#include "shared/formats/EncodingError.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

namespace app {

InkComponentSaveManager::InkComponentSaveManager(std::shared_ptr<QuadDataFile> quadData,
                                                 std::vector<shared::CIELab> lab)
    : quadData(std::move(quadData)), lab(std::move(lab)) {}

std::string InkComponentSaveManager::fileText() const {
  // Without quad data the component gets an empty name and keeps its own default inks and curves;
  // the Lab ramp is still written.
  VLN_InkComponent component(quadData ? quadData->fileName : std::string());
  if (quadData) {
    component.inkList = quadData->inkList;
    component.curveArray = quadData->outputQuadCurveArray;
    component.notes = quadData->quadNotes;
  }
  component.labArray = lab;
  // The coded form drops the name and the notes; compact, no sorted keys.
  return component.asCodable().toJSON().dump();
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
  // Cancelling is no failure, so it ends without an alert.
  if (!response.confirmed || response.paths.empty()) return;
  writeOrWarn(services, response.paths.front(), text);
}

}  // namespace app
