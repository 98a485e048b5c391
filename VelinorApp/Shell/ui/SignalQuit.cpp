#include "VelinorApp/Shell/ui/SignalQuit.hpp"

#include "platform/ui/AlertDialog.hpp"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace app {
namespace {

bool requested = false;

}  // namespace

void quitForSignal() {
  requested = true;
  // Answered before the loops end, so the code waiting on an alert goes on
  // with a refusal rather than with the alert's default button.
  std::vector<QPointer<QDialog>> open;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) open.emplace_back(dialog);
  for (const auto& dialog : open) {
    if (!dialog || !dialog->isVisible()) continue;
    dialog->reject();
    auto* alert = qobject_cast<platform::AlertDialog*>(dialog.data());
    if (!alert || !alert->isVisible()) continue;
    QPushButton* last = nullptr;
    for (std::size_t index = 0; alert->button(index); ++index) last = alert->button(index);
    if (last) last->click();
  }
  QCoreApplication::exit(0);
}

bool quitWasRequested() { return requested; }

}  // namespace app
