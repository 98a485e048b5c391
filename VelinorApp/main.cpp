#include "VelinorApp/CurveFiles/ui/WorkspaceCurveFilesDesktop.hpp"
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "VelinorApp/Diagnostics/ui/ReportProblemMenuItem.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/Negatives/ui/ImagePreviewViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/TestLabVisViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/SheetRendering/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the quitting.
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Velinor");
  QApplication::setOrganizationName("Velinor");

  // A later launch hands its files to the running one and ends.
  const auto files = app::launchFiles(QApplication::arguments());
  app::InstanceChannel instance;
  if (instance.forward(files)) return 0;
  instance.listen([](std::vector<std::filesystem::path> received) { app::AppDelegate::openURLs(received); });

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
  }

  platform::MainQueueExecutor::install();
  platform::QtAlertPresenter alerts;
  platform::QtFilePanelPresenter panels;
  platform::setDefaultPresenters(&alerts, &panels);
  platform::installStandardMenus(platform::MainMenu::shared());
  app::WorkspaceCurveFilesDesktop::install();
  shared::setMeasurementDataAlertHandler(app::measurementDataAlertHandler());
  app::installReportProblemItem(platform::MainMenu::shared());
  app::ProfileLibraryWindowLauncher::registerScene();
  app::ComponentCurveEditorViewController::registerScene();
  app::VLNOpenBiteTestViewController::registerScene();
  app::QuadEditorViewController::registerScene();
  app::ScannedTargetViewController::registerScene();
  app::PrintQueueWindowLauncher::registerScene();
  app::SorvaneRIPProfileSaver::setRecentDocumentHook(
      [](const std::filesystem::path& file) { platform::RecentDocuments::shared().noteNewRecentDocument(file); });
  app::DigitalNegativeViewController::registerScene();
  app::DNCurveContainerViewController::registerScene();
  app::ImagePreviewViewController::registerScene();
  app::ImageEditorViewController::registerScene();
  app::TestLabVisViewController::registerScene();
  app::v2CustomCurveCreationViewController::registerScene();
  app::v2QuadCurveBlendingViewController::registerScene();
  app::v3LinearizationViewController::registerScene();
  app::v2ManualCurveViewController::registerScene();
  app::QuadFilePrinterModelUpdaterViewController::registerScene();
  app::QuadSwappingViewController::registerScene();

  app::SheetLayoutViewController::registerScene();
  app::installSheetLayoutDomainFactory();
  app::SheetJobRecorder::installSheetThumbnailRendering();

  app::AppDelegate::applicationDidFinishLaunching();

  app::MainWindow window;
  window.show();
  platform::mainQueue().async([files] { app::AppDelegate::openURLs(files); });
  const int status = application.exec();
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::MainQueueExecutor::uninstall();
  return status;
}
