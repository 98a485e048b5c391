#include "platform/ui/MenuBarMirror.hpp"

#include "platform/ui/MainMenu.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace platform {
namespace {

// Ties a QMenu to its model menu; owned by the QMenu.
class MenuBinding : public QObject {
 public:
  MenuBinding(QMenu* qmenu, std::shared_ptr<Menu> menu, std::function<void(QMenu*, const std::shared_ptr<Menu>&, bool)> fill)
      : QObject(qmenu), menu_(std::move(menu)), fill_(std::move(fill)) {
    setObjectName(name());
  }
  static QString name() { return QStringLiteral("platformMenuBinding"); }

  void prepare(QMenu* qmenu) {
    if (menu_->willOpen) menu_->willOpen();
    if (menu_->needsUpdate) menu_->needsUpdate(*menu_);
    fill_(qmenu, menu_, true);
  }
  void closed(QMenu* qmenu) {
    // Key equivalents of disabled items must still reach their check.
    for (QAction* action : qmenu->actions()) {
      if (!action->isSeparator()) action->setEnabled(true);
    }
    if (menu_->didClose) menu_->didClose();
  }

 private:
  std::shared_ptr<Menu> menu_;
  std::function<void(QMenu*, const std::shared_ptr<Menu>&, bool)> fill_;
};

// Titles are shown as written: an ampersand is no mnemonic marker here.
QString shownTitle(const std::string& title) { return QString::fromStdString(title).replace('&', "&&"); }

QString titleOf(const MenuItem& item) { return shownTitle(item.titleProvider ? item.titleProvider() : item.title); }

}  // namespace

MenuBarMirror::MenuBarMirror(QMenuBar* bar, MainMenu& model) : QObject(bar), bar_(bar), model_(model) {
  connect(&model_, &MainMenu::changed, this, &MenuBarMirror::rebuild);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (bar_ && now == bar_.data() && old != nullptr && old->window() == bar_->window()) focusBeforeBar_ = old;
  });
  rebuild();
}

QWidget* MenuBarMirror::chainStart() const {
  if (!bar_) return nullptr;
  QWidget* window = bar_->window();
  QWidget* focus = QApplication::focusWidget();
  // A menu bar keeps the focus after its menu is closed with Escape; what
  // had it before still answers the items.
  if (focus != nullptr && focus == bar_.data() && focusBeforeBar_ && focusBeforeBar_->window() == window)
    return focusBeforeBar_;
  if (focus != nullptr && focus->window() == window && !qobject_cast<QMenuBar*>(focus)) return focus;
  // With nothing focused yet the chain still starts at the window's controller,
  // so a freshly opened window answers its menu items and key equivalents.
  if (auto* scene = qobject_cast<SceneWindow*>(window); scene != nullptr && scene->controller() != nullptr)
    return scene->controller();
  return window;
}

std::string MenuBarMirror::windowScene() const {
  auto* scene = bar_ ? qobject_cast<SceneWindow*>(bar_->window()) : nullptr;
  return scene != nullptr ? SceneRegistry::sceneOf(scene->controller()) : std::string();
}

void MenuBarMirror::rebuild() {
  if (!bar_) return;
  bar_->clear();
  for (const auto& item : model_.root().items()) {
    if (!item->submenu) continue;
    QMenu* qmenu = bar_->addMenu(shownTitle(item->title));
    qmenu->setObjectName(QString::fromStdString(item->title) + "Menu");
    fill(qmenu, item->submenu, false);
  }
}

void MenuBarMirror::prepareToShow(QMenu* menu) { emit menu->aboutToShow(); }

void MenuBarMirror::fill(QMenu* qmenu, const std::shared_ptr<Menu>& menu, bool validate) {
  // Titles and validation follow this bar's window.
  const ResponderChain::StartScope scope(chainStart());
  // MenuBinding has no meta-object of its own, so find it by name.
  auto* binding = dynamic_cast<MenuBinding*>(qmenu->findChild<QObject*>(MenuBinding::name(), Qt::FindDirectChildrenOnly));
  if (binding == nullptr) {
    binding = new MenuBinding(qmenu, menu, [this](QMenu* m, const std::shared_ptr<Menu>& model, bool v) { fill(m, model, v); });
    connect(qmenu, &QMenu::aboutToShow, binding, [binding, qmenu] { binding->prepare(qmenu); });
    connect(qmenu, &QMenu::aboutToHide, binding, [binding, qmenu] { binding->closed(qmenu); });
  }
  // Submenus made by an earlier fill go with their actions.
  const auto oldSubmenus = qmenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
  qmenu->clear();
  for (QMenu* old : oldSubmenus) delete old;

  for (const auto& item : menu->items()) {
    if (!item->ownerScene.empty() && item->ownerScene != windowScene()) continue;
    if (item->separator) {
      qmenu->addSeparator();
      continue;
    }
    const QString name = QString::fromStdString(item->objectName.empty() ? item->title : item->objectName);
    if (item->submenu) {
      QMenu* sub = qmenu->addMenu(titleOf(*item));
      sub->setObjectName(QString::fromStdString(item->title) + "Menu");
      sub->menuAction()->setObjectName(name);
      fill(sub, item->submenu, false);
      continue;
    }
    QAction* action = qmenu->addAction(titleOf(*item));
    action->setObjectName(name);
    action->setVisible(!item->hidden);
    if (!item->keyEquivalent.empty()) {
      action->setShortcut(QKeySequence::fromString(QString::fromStdString(item->keyEquivalent), QKeySequence::PortableText));
    }
    std::weak_ptr<MenuItem> weak = item;
    auto enabled = [this, weak]() {
      auto strong = weak.lock();
      if (!strong) return false;
      if (strong->validate) return strong->validate();
      if (strong->action) return true;
      if (!strong->selector.empty()) return ResponderChain::validate(strong->selector, chainStart());
      return false;
    };
    action->setEnabled(!validate || enabled());
    if (item->checked) {
      action->setCheckable(true);
      action->setChecked(item->checked());
    }
    connect(action, &QAction::triggered, this, [this, weak, enabled] {
      auto strong = weak.lock();
      if (!strong) return;
      if (!enabled()) {
        QApplication::beep();
        return;
      }
      if (strong->action) {
        strong->action();
      } else if (!strong->selector.empty()) {
        ResponderChain::send(strong->selector, chainStart());
      }
    });
  }
}

}  // namespace platform
