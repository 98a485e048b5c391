#include "VelinorApp/Shell/ui/MainWindow.hpp"

#include "platform/ui/MainMenu.hpp"
#include "platform/ui/StandardMenus.hpp"

#include <QWidget>

namespace app {
namespace {

std::unique_ptr<QWidget> makeContent() {
  // The menu model must exist before the window mirrors it.
  platform::installStandardMenus(platform::MainMenu::shared());
  auto content = std::make_unique<QWidget>();
  content->setObjectName("MainContent");
  return content;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : platform::SceneWindow(makeContent(), parent) {
  setObjectName("MainWindow");
  // main() owns it; closing it ends the application, not the object.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle("Velinor");
  resize(900, 600);
}

}  // namespace app
