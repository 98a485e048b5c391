#include "VelinorApp/CurveFiles/ui/WorkspaceCurveFilesDesktop.hpp"
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/Diagnostics/ui/ReportProblemMenuItem.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"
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
#include <iostream>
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
  app::openSharedStoreAtLaunch("Velinor", std::cout);
  app::ProfileLibraryWindowLauncher::registerScene();
  app::ComponentCurveEditorViewController::registerScene();
  app::VLNOpenBiteTestViewController::registerScene();
  app::ProfileLibraryWindowLauncher::shared().installMenuItem();
  app::ScannedTargetViewController::registerScene();
  app::SorvaneRIPPrinterSetupLauncher::registerScene();
  app::PrintQueueWindowLauncher::registerScene();
  app::SorvaneRIPProfileSaver::setRecentDocumentHook(
      [](const std::filesystem::path& file) { platform::RecentDocuments::shared().noteNewRecentDocument(file); });

  app::MainWindow window;
  window.show();
  const int status = application.exec();
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::MainQueueExecutor::uninstall();
  return status;
}
