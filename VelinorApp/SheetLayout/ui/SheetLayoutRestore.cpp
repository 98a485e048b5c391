#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/JobRestore.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Presenters.hpp"

namespace app {

void SheetLayoutViewController::restoreJob(const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
  loadViewIfNeeded();
  auto& model = sheetView_->model();
  const auto plan =
      JobRestore::plan(job, images, model.document().layout.outputMode, SorvaneFeatureSet::current());
  // The ticket, asked for when it no longer matches this computer. A ticket
  // that is not the print layer's restores nothing and says nothing.
  if (plan.ticket) {
    bool apply = plan.drift.empty();
    if (!apply) {
      const auto alert = JobRestore::driftAlert(plan.drift);
      apply = platform::defaultAlertPresenter().runModal(alert).buttonIndex == 1;
    }
    if (apply) MediaPresetCapture::replacePrintInfo(*plan.ticket, printInfo);
    syncLayoutWithPrintInfo();
  }
  // Colour handling and output mode are not part of the undo step.
  applyColorManagement(job.profile, job.intent);
  if (plan.outputMode) {
    applyOutputMode(*plan.outputMode);
  } else if (plan.refusedMode) {
    const auto alert = JobRestore::modeAlert(*plan.refusedMode, model.document().layout.outputMode);
    presentWarning(alert.messageText, alert.informativeText);
  }
  // The images, as one undoable step.
  const auto previous = model.document().images;
  const auto selection = model.selectedIDs();
  const auto anchor = model.anchorID();
  model.mutateDocument([&](SheetDocument& document) { document.images = plan.images; });
  model.registerSnapshotUndo(JobRestore::reopenActionName, previous, selection, anchor);
  model.setSelection({}, std::nullopt);
  sheetView_->update();
  reloadImageQueue();
  refreshInspector();
  updateStatusLine();
  // Placeholders stay until the files load; the missing ones are named.
  std::vector<std::filesystem::path> urls;
  for (const auto& image : plan.images) urls.push_back(image.sourceURL);
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  cache_->preload(urls, [weak, urls](const SourceImageCache::Entries& loaded) {
    auto alive = weak.lock();
    if (alive && *alive) (*alive)->reportMissingSources(urls, loaded);
  });
}

void SheetLayoutViewController::reportMissingSources(const std::vector<std::filesystem::path>& urls,
                                                     const SourceImageCache::Entries& loaded) {
  sheetView_->update();
  reloadImageQueue();
  const auto missing = JobRestore::missingSources(urls, loaded);
  if (missing.empty()) return;
  const auto alert = JobRestore::missingSourcesAlert(missing);
  presentWarning(alert.messageText, alert.informativeText);
}

}  // namespace app
