/*
 * Runs the save panel and reports both its response and the chosen format. Only the Qt presenter
 * is given the format choices; others run the plain request and keep the initial index.
 */
#include "VelinorApp/SheetOutput/ui/SheetSavePanel.hpp"

#include "VelinorApp/SheetOutput/SheetRenderRun.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

namespace app {

SheetSavePanelAnswer runSheetSavePanel(platform::FilePanelPresenter& presenter, const platform::FilePanelRequest& request,
                                       int initialFormat) {
  SheetSavePanelAnswer answer;
  answer.formatIndex = initialFormat;
  auto* qt = dynamic_cast<platform::QtFilePanelPresenter*>(&presenter);
  if (!qt) {
    answer.response = presenter.runModal(request);
    return answer;
  }
  platform::FilePanelExtras extras;
  for (int i = 0; i < SheetSaveFormats::count; ++i)
    extras.typeChoices.push_back({SheetSaveFormats::title(i), SheetSaveFormats::allowedTypes(i)});
  extras.initialChoice = initialFormat;
  // This writes into the local answer by reference, so it may be called only while runModal is
  // running.
  extras.onTypeChoice = [&answer](int index) { answer.formatIndex = index; };
  answer.response = qt->runModal(request, std::move(extras));
  return answer;
}

}  // namespace app
