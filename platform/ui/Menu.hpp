#pragma once
#include "platform/ui/MenuItem.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A menu of the application's menu model: a title and its items in order.
// `needsUpdate` runs each time the menu is about to open, before its items are
// mirrored, so dynamic menus (Open Recent, the printer menu) rebuild there.
class Menu {
 public:
  explicit Menu(std::string title) : title_(std::move(title)) {}

  const std::string& title() const { return title_; }
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }

  std::shared_ptr<MenuItem> addItem(MenuItem item);
  std::shared_ptr<MenuItem> insertItem(MenuItem item, std::size_t index);
  std::shared_ptr<MenuItem> addSeparator() { return addItem(MenuItem::makeSeparator()); }
  void removeItem(const std::shared_ptr<MenuItem>& item);
  void removeAllItems() { items_.clear(); }

  // First item with that exact title, or null.
  std::shared_ptr<MenuItem> itemWithTitle(std::string_view title) const;
  // First item whose submenu has that title, or null.
  std::shared_ptr<Menu> submenuWithTitle(std::string_view title) const;
  bool hasItemWithTarget(const void* target) const;

  std::function<void(Menu&)> needsUpdate;
  std::function<void()> willOpen;
  std::function<void()> didClose;

 private:
  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
};

}  // namespace platform
