#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/Shell/ui/SignalQuit.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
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
  // Caught before anything slow starts: a session ending during a loaded
  // start still gets a clean quit, the byte waits in the pipe for the loop.
  const bool signalsCaught = ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0;
  if (signalsCaught) {
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
  }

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
  const auto signalled = [signalsCaught] {
    pollfd pending{signalPipe[0], POLLIN, 0};
    return signalsCaught && ::poll(&pending, 1, 0) > 0;
  };
  switch (instance.claim(
      files, [](std::vector<std::filesystem::path> received) { app::AppDelegate::openURLs(received); },
      std::chrono::seconds(10), signalled)) {
    case app::InstanceChannel::Claim::first: break;
    case app::InstanceChannel::Claim::handedOver:
    case app::InstanceChannel::Claim::stopped: return 0;
    case app::InstanceChannel::Claim::unanswered:
      std::fputs("Velinor is already running but did not answer; the files were not handed over.\n", stderr);
      return 1;
  }

  if (signalsCaught) {
    // Read without waiting: the handler may have written several bytes.
    ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
      char bytes[64];
      while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      notifier->setEnabled(false);
      app::quitForSignal();
    });
  }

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
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::MainQueueExecutor::uninstall();
  return status;
}
