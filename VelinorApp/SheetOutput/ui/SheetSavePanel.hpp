#pragma once
// The layout window's save panel with its format pop-up (16-bit TIFF, 8-bit
// TIFF, PNG); picking a format switches the panel's allowed types.
#include "platform/core/Presenters.hpp"

namespace app {

struct SheetSavePanelAnswer {
  platform::FilePanelResponse response;
  int formatIndex = 0;  // SheetSaveFormats' index
};

// Runs the panel modally. A presenter without an accessory slot (a test's
// scripted one) answers with the initial format.
SheetSavePanelAnswer runSheetSavePanel(platform::FilePanelPresenter& presenter, const platform::FilePanelRequest& request,
                                       int initialFormat);

}  // namespace app
