/*
 * Runs the platform file panel around one long-lived options view, which starts from a copy of the
 * saver's options and is copied back after each panel.
 */
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSavePanelPresenter.hpp"

#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSaveOptionsView.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

namespace app {

SorvaneRIPSavePanelPresenter::SorvaneRIPSavePanelPresenter(SorvaneRIPSaveOptions& options)
    : options_(options), view_(std::make_unique<SorvaneRIPSaveOptionsView>(options)) {}

// Defined here because deleting the view needs its complete type, which the header only declares.
SorvaneRIPSavePanelPresenter::~SorvaneRIPSavePanelPresenter() = default;

platform::FilePanelResponse SorvaneRIPSavePanelPresenter::runModal(const platform::FilePanelRequest& request) {
  platform::FilePanelExtras extras;
  extras.accessory = view_.get();
  extras.keepAccessory = true;
  platform::QtFilePanelPresenter panels;
  const auto response = panels.runModal(request, std::move(extras));
  // Copied back whatever the response, so choices survive a cancelled panel.
  options_ = view_->options();
  return response;
}

}  // namespace app
