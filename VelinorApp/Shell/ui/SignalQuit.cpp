#include "VelinorApp/Shell/ui/SignalQuit.hpp"

#include "platform/core/AlertRefusal.hpp"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <vector>

namespace app {
namespace {

bool requested = false;

}  // namespace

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
