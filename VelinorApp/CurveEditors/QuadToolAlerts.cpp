/*
 * Builds the alert requests of the .quad tools and runs them through the services' presenter. Two
 * of the alerts only inform; the third is a question whose answer decides the slot of the black
 * curve during a migration.
 */
#include "VelinorApp/CurveEditors/QuadToolAlerts.hpp"

#include "VelinorApp/CurveFiles/InkChannelRules.hpp"

namespace app {

void showQuadToolAlert(const std::string& message, const std::string& informative, platform::AlertStyle style,
                       const CurveFilesServices& services) {
  platform::AlertRequest request;
  request.messageText = message;
  request.informativeText = informative;
  request.style = style;
  request.buttons = {"OK"};
  services.alertPresenter().runModal(request);
}

void showNotAQuadCurveAlert(const std::string& fileName, const CurveFilesServices& services) {
  showQuadToolAlert((fileName.empty() ? std::string("This file") : fileName) + " is not a QuadToneRIP curve",
                    "A .quad file starts with a \"## QuadToneRIP\" line naming its ink channels, followed by 256 values "
                    "for each channel. Open a curve saved by QuadToneRIP or by Velinor.",
                    platform::AlertStyle::warning, services);
}

bool askBlackSlot(const std::vector<std::string>& target, const std::string& model, const CurveFilesServices& services) {
  // Other layouts get false, the same answer as "Photo Black", so the caller needs no separate
  // case for them.
  if (!isSeparateBlacksLayout(target)) return false;
  platform::AlertRequest request;
  request.messageText = "Which black cartridge should the " + model + " curve use?";
  request.informativeText =
      "The P700 and P900 keep Photo Black and Matte Black in separate slots. Choose Matte Black for matte-paper "
      "curves, for older P700/P900 curves made before QuadToneRIP 2.8.2, or for Matte Black curves from other printer "
      "models. Otherwise the black curve stays in the Photo Black slot.";
  request.style = platform::AlertStyle::informational;
  request.buttons = {"Photo Black", "Matte Black"};
  // The index follows the order of the buttons above: 0 is Photo Black, 1 is Matte Black.
  // Reordering the buttons would swap the answers.
  return services.alertPresenter().runModal(request).buttonIndex == 1;
}

}  // namespace app
