/*
 * Turns a list of profile menu items into a Qt pop-up, filling submenus recursively, and opens it
 * without waiting for a choice. The selected item travels from the action's triggered signal
 * through a zero-delay timer to one callback that all actions share. The owner is both the menu's
 * parent and the context of signal and timer, so nothing is delivered once it is destroyed.
 */
#include "VelinorApp/SheetOutput/ui/ProfileMenuPopUp.hpp"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace app {

namespace {

// Qt menus have no mixed state: a dash where the check mark would be.
QIcon mixedStateIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(4, 8, 12, 8);
  return QIcon(pixmap);
}

// A submenu's entry is its menuAction, so title, enabled state and mark are set on it just as on a
// plain action.
void fill(QMenu* menu, QWidget* owner, const std::vector<ProfileMenuItem>& items,
          const std::shared_ptr<std::function<void(const ProfileMenuItem&)>>& perform) {
  for (const ProfileMenuItem& item : items) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!item.submenu.empty()) {
      QMenu* submenu = menu->addMenu(QString::fromStdString(item.title));
      fill(submenu, owner, item.submenu, perform);
      action = submenu->menuAction();
    } else {
      action = menu->addAction(QString::fromStdString(item.title));
    }
    action->setEnabled(item.enabled);
    if (item.state == ProfileMenuItem::State::on) {
      action->setCheckable(true);
      action->setChecked(true);
    } else if (item.state == ProfileMenuItem::State::mixed) {
      action->setIcon(mixedStateIcon());
      action->setIconVisibleInMenu(true);
    }
    action->setProperty("profileMenuState", static_cast<int>(item.state));
    // An item with an empty action is still shown but gets no connection, so choosing it does
    // nothing.
    if (item.action.empty()) continue;
    // The item is captured by value because popup returns at once and the caller's list may be
    // gone when the user chooses.
    QObject::connect(action, &QAction::triggered, owner, [item, perform, owner] {
      // After the menu is gone, so a panel or alert it opens is not under it.
      QTimer::singleShot(0, owner, [item, perform] { (*perform)(item); });
    });
  }
}

}  // namespace

QMenu* popUpProfileMenu(const ProfileMenu& menu, QWidget* owner, QWidget* anchor,
                        std::function<void(const ProfileMenuItem&)> perform) {
  auto* popUp = new QMenu(owner);
  popUp->setObjectName("profileMenu");
  popUp->setAttribute(Qt::WA_DeleteOnClose);
  fill(popUp, owner, menu.items, std::make_shared<std::function<void(const ProfileMenuItem&)>>(std::move(perform)));
  popUp->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
  return popUp;
}

}  // namespace app
