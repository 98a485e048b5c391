#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Shell/ui/LaunchClaim.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/Shell/ui/SignalQuit.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // Caught before anything slow starts: a session ending during a loaded
  // start still gets a clean quit, the byte waits in the pipe for the loop.
  app::catchQuitSignals();

  QApplication application(argc, argv);
  QApplication::setApplicationName("Velinor");
  QApplication::setOrganizationName("Velinor");
  // Developer trace lines go to the system log alone: standard output is the
  // terminal the user started Velinor from, and in the breadcrumb file a
  // measured Lab list would push out the history a problem report needs.
  platform::setTraceSink([trace = platform::SystemLog(app::VLNLog::logSubsystem, "trace")](std::string_view line) {
    trace.info(line);
  });

  // A later launch hands its files to the running one and ends; a signal
  // while it waits for its turn ends it as Quit would, nothing handed over.
  const auto files = app::launchFiles(QApplication::arguments());
  app::InstanceChannel instance;
  switch (app::claimAsALaunch(instance, files, [](std::vector<std::filesystem::path> received) {
    app::AppDelegate::openURLs(received);
  })) {
    case app::InstanceChannel::Claim::first: break;
    case app::InstanceChannel::Claim::handedOver:
    case app::InstanceChannel::Claim::stopped: return 0;
    case app::InstanceChannel::Claim::unanswered:
      std::fputs("Velinor is already running but did not answer; the files were not handed over.\n", stderr);
      return 1;
    case app::InstanceChannel::Claim::quitting:
      std::fputs("Velinor is still quitting; start it again once it has ended. The files were not opened.\n", stderr);
      return 1;
  }

  app::watchQuitSignals();

  platform::MainQueueExecutor::install();
  platform::QtAlertPresenter alerts;
  platform::QtFilePanelPresenter panels;
  platform::setDefaultPresenters(&alerts, &panels);
  app::launchApplication();

  int status = 0;
  if (!app::quitWasRequested()) {
    app::MainWindow window;
    window.show();
    // With what launches started at the same moment hand over, each once.
    instance.openOwnFiles(files);
    status = application.exec();
  }
  app::endApplication(status);
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::MainQueueExecutor::uninstall();
  return status;
}
