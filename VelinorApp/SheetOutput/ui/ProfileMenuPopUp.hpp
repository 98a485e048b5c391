#pragma once
// The profile menu as a Qt pop-up menu.
#include "VelinorApp/SheetOutput/ProfileMenu.hpp"

#include <functional>

class QMenu;
class QWidget;

namespace app {

// The menu is a child of owner and goes away when it closes or owner does;
// a chosen item reaches perform once the menu has closed. It opens under
// anchor, or at the pointer without one.
QMenu* popUpProfileMenu(const ProfileMenu& menu, QWidget* owner, QWidget* anchor,
                        std::function<void(const ProfileMenuItem&)> perform);

}  // namespace app
