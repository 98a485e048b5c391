/*
 * Keeps a menu's items in order as shared pointers and finds them by linear search, where the
 * first match wins.
 */
#include "platform/ui/Menu.hpp"

#include <algorithm>

namespace platform {

std::shared_ptr<MenuItem> Menu::addItem(MenuItem item) {
  items_.push_back(std::make_shared<MenuItem>(std::move(item)));
  return items_.back();
}

std::shared_ptr<MenuItem> Menu::insertItem(MenuItem item, std::size_t index) {
  // An index past the end appends.
  index = std::min(index, items_.size());
  auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index),
                          std::make_shared<MenuItem>(std::move(item)));
  return *it;
}

// Compares pointers, not contents: an equal copy removes nothing.
void Menu::removeItem(const std::shared_ptr<MenuItem>& item) { std::erase(items_, item); }

std::shared_ptr<MenuItem> Menu::itemWithTitle(std::string_view title) const {
  for (const auto& item : items_) {
    if (!item->separator && item->title == title) return item;
  }
  return nullptr;
}

std::shared_ptr<Menu> Menu::submenuWithTitle(std::string_view title) const {
  for (const auto& item : items_) {
    // Matches the title of the item that holds the submenu, not the submenu's own.
    if (item->submenu && item->title == title) return item->submenu;
  }
  return nullptr;
}

bool Menu::hasItemWithTarget(const void* target) const {
  // Null means no target, so such items never count as duplicates.
  if (target == nullptr) return false;
  return std::any_of(items_.begin(), items_.end(),
                     [target](const auto& item) { return item->target == target; });
}

}  // namespace platform
