#pragma once
// The chrome-profile save panel on the platform file panel, with the save
// options view below the file list. One view serves every panel a save
// shows (again after a refused name), so the user's choices stay; after each
// panel the options the saver reads hold what the view shows.
#include "VelinorApp/SorvaneRIP/SorvaneRIPSaveOptions.hpp"
#include "platform/core/Presenters.hpp"

#include <memory>

namespace app {

class SorvaneRIPSaveOptionsView;

class SorvaneRIPSavePanelPresenter final : public platform::FilePanelPresenter {
 public:
  // The options must outlive the presenter.
  explicit SorvaneRIPSavePanelPresenter(SorvaneRIPSaveOptions& options);
  ~SorvaneRIPSavePanelPresenter() override;

  platform::FilePanelResponse runModal(const platform::FilePanelRequest& request) override;

  SorvaneRIPSaveOptionsView* view() const { return view_.get(); }

 private:
  SorvaneRIPSaveOptions& options_;
  std::unique_ptr<SorvaneRIPSaveOptionsView> view_;
};

}  // namespace app
