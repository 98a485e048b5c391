#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include "platform/ui/MainMenu.hpp"
#include "platform/ui/StandardMenus.hpp"

#include <QLabel>
#include <QLayout>

namespace app {
namespace {

std::unique_ptr<QWidget> makeContent() {
  // The menu model must exist before the window mirrors it.
  platform::installStandardMenus(platform::MainMenu::shared());
  auto content = std::make_unique<QLabel>(QString::fromUtf8(MainWindow::hint));
  content->setObjectName("MainContent");
  content->setWordWrap(false);
  content->setContentsMargins(12, 8, 12, 8);
  return content;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : platform::SceneWindow(makeContent(), parent) {
  setObjectName("MainWindow");
  // main() owns it; closing it ends the application, not the object.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle("Velinor");
  // As large as the menu bar and the line need, also when menus are added
  // later; an empty area below would look like something failed to load.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace app
