#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/QtAlertPresenter.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"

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

  // A later launch hands its files to the running one and ends.
  const auto files = app::launchFiles(QApplication::arguments());
  app::InstanceChannel instance;
  if (instance.forward(files)) return 0;
  instance.listen([](std::vector<std::filesystem::path> received) { app::AppDelegate::openURLs(received); });

  if (signalsCaught) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { QApplication::quit(); });
  }

  platform::MainQueueExecutor::install();
  platform::QtAlertPresenter alerts;
  platform::QtFilePanelPresenter panels;
  platform::setDefaultPresenters(&alerts, &panels);
  app::launchApplication();

  app::MainWindow window;
  window.show();
  platform::mainQueue().async([files] { app::AppDelegate::openURLs(files); });
  const int status = application.exec();
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::MainQueueExecutor::uninstall();
  return status;
}
