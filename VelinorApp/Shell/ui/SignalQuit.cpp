#include "VelinorApp/Shell/ui/SignalQuit.hpp"

#include "platform/core/AlertRefusal.hpp"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace app {
namespace {

bool requested = false;
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the quitting.
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

bool catchQuitSignals() {
  if (signalPipe[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  return true;
}

bool quitSignalPending() {
  if (signalPipe[0] < 0) return false;
  pollfd pending{signalPipe[0], POLLIN, 0};
  return ::poll(&pending, 1, 0) > 0;
}

void watchQuitSignals() {
  if (signalPipe[0] < 0 || !QCoreApplication::instance()) return;
  // Read without waiting: the handler may have written several bytes.
  ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    notifier->setEnabled(false);
    quitForSignal();
  });
}

void quitForSignal() {
  requested = true;
  // From here no alert is the user's answer: open ones close refused (their
  // callers go on as with Cancel and keep nothing they would decide), and
  // later ones, which the ending loops could not show, are refused unseen.
  platform::refuseAlerts();
  std::vector<QPointer<QDialog>> open;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) open.emplace_back(dialog);
  for (const auto& dialog : open)
    if (dialog && dialog->isVisible()) dialog->reject();
  QCoreApplication::exit(0);
}

bool quitWasRequested() { return requested; }

}  // namespace app
