/*
 * Brings the application up and lets it down around the event loop. The launch runs straight
 * through on the main thread: menus first, then the window scenes and the callbacks that let one
 * subsystem reach another without including it, and last the delegate's own launch step, which
 * builds on all of these. The callbacks capture nothing and look up their window or shared object
 * when they are called, so installing them opens no window. The shutdown half waits for background
 * queues, and either returns to main for an ordinary teardown or ends the process on the spot.
 */
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"

#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "VelinorApp/CurveFiles/ui/WorkspaceCurveFilesDesktop.hpp"
#include "VelinorApp/Diagnostics/ui/ReportProblemMenuItem.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/MeasurementWindows/ui/TestLabVisViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/Negatives/ui/ImagePreviewViewController.hpp"
#include "VelinorApp/PrintQueue/PrintJobReopening.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/Shell/TemporaryFolderSweep.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace app {

void installPrintJobReopening() {
  PrintJobReopening::install([](const PrintJobRecord& job, const std::vector<PrintJobImage>& images) {
    auto* layout = SheetLayoutWindowLauncher::showLayoutWindow();
    // With no layout window to be had, the reopen ends here: nothing is restored and nothing is
    // reported from this callback.
    if (!layout) return;
    layout->restoreJob(job, images);
    // A question the restore asked belongs to the history, which its close
    // brings back to the front; the restored layout is what the user wanted.
    if (auto* window = platform::SceneWindow::containing(layout)) window->bringToFront();
  });
}

void launchApplication() {
  // Before the rest, because installReportProblemItem is handed this same menu below and the
  // delegate's launch step counts on the standard menus being there.
  platform::installStandardMenus(platform::MainMenu::shared());
  WorkspaceCurveFilesDesktop::install();
  shared::setMeasurementDataAlertHandler(measurementDataAlertHandler());
  installReportProblemItem(platform::MainMenu::shared());
  ProfileLibraryWindowLauncher::registerScene();
  ComponentCurveEditorViewController::registerScene();
  VLNOpenBiteTestViewController::registerScene();
  QuadEditorViewController::registerScene();
  ScannedTargetViewController::registerScene();
  PrintQueueWindowLauncher::registerScene();
  // The saver only calls a function it was given, so it needs no knowledge of the Open Recent
  // list, which belongs to the user interface.
  SorvaneRIPProfileSaver::setRecentDocumentHook(
      [](const std::filesystem::path& file) { platform::RecentDocuments::shared().noteNewRecentDocument(file); });
  DigitalNegativeViewController::registerScene();
  DNCurveContainerViewController::registerScene();
  ImagePreviewViewController::registerScene();
  ImageEditorViewController::registerScene();
  TestLabVisViewController::registerScene();
  v2CustomCurveCreationViewController::registerScene();
  v2QuadCurveBlendingViewController::registerScene();
  v3LinearizationViewController::registerScene();
  v2ManualCurveViewController::registerScene();
  QuadFilePrinterModelUpdaterViewController::registerScene();
  QuadSwappingViewController::registerScene();
  InkDescriptorReaderViewController::registerScene();

  SheetLayoutViewController::registerScene();
  installSheetLayoutDomainFactory();
  installPrintJobReopening();
  SheetJobRecorder::installSheetThumbnailRendering();
  // Folders of work that never ended (a kill, a crash) stay in the
  // temporary folder otherwise; a sheet's raster can be hundreds of megabytes.
  platform::DispatchQueue::global(platform::QoS::background).async([] { TemporaryFolderSweep::removeAbandoned(); });

  // Kept last: it sets up the menu items and file-open destinations, whose windows come from the
  // scenes registered above.
  AppDelegate::applicationDidFinishLaunching();
}

// Two ways out: when the queues drain in time this returns and main goes on to destroy its objects
// as usual; otherwise the call never returns, and neither the caller's remaining cleanup nor its
// own return value takes effect.
void endApplication(int status) {
  if (platform::finishBackgroundWork(std::chrono::seconds(30))) return;
  platform::SystemLog(VLNLog::logSubsystem, "app").error("Background work did not end within 30 s of the quit");
  // _Exit does not promise to write out buffered stdio output, so every open C output stream is
  // flushed by hand first; the null argument means all of them.
  std::fflush(nullptr);
  // Not std::exit, which would run atexit handlers and static destructors while the leftover work
  // may still be using those objects on other threads.
  std::_Exit(status);
}

}  // namespace app
