/*
 * Keeps a short list of file paths in an INI file and turns it into menu items. The list isn't
 * cached in memory: each read or change opens the store again, so a menu being filled shows what
 * the last change wrote. The object itself holds just the open handler, which the menu items reach
 * through open().
 */
#include "platform/ui/RecentDocuments.hpp"

#include "platform/ui/Menu.hpp"

#include "platform/core/Folders.hpp"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <map>
#include <system_error>

namespace platform {
namespace {

// Read from the environment at each use: tests give every case its own HOME.
QString storeFile() {
  return QString::fromStdString((preferencesDirectory() / "Velinor" / "RecentDocuments.conf").string());
}

constexpr const char* key = "documents";

}  // namespace

// Allocated once and never deleted, so menu actions that captured the shared list stay usable
// until the process ends.
RecentDocuments& RecentDocuments::shared() {
  static RecentDocuments* list = new RecentDocuments;
  return *list;
}

void RecentDocuments::noteNewRecentDocument(const std::filesystem::path& file) { noteNewRecentDocuments({file}); }

void RecentDocuments::noteNewRecentDocuments(const std::vector<std::filesystem::path>& files) {
  QStringList entries;
  for (const auto& file : files) {
    if (file.empty()) continue;
    std::error_code error;
    // A path that can't be made absolute is skipped and the others still go in. lexically_normal()
    // works on the text alone, so symbolic links are not resolved.
    auto absolute = std::filesystem::absolute(file, error);
    if (!error) entries.append(QString::fromStdString(absolute.lexically_normal().string()));
  }
  if (entries.isEmpty()) return;
  QSettings settings(storeFile(), QSettings::IniFormat);
  QStringList list = settings.value(key).toStringList();
  for (const QString& entry : entries) {
    // Removing first keeps a file from being listed twice: with B, A stored, noting A and then C
    // gives A, B and then C, A, B.
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > static_cast<qsizetype>(maximumCount)) list.removeLast();
  }
  settings.setValue(key, list);
}

std::vector<std::filesystem::path> RecentDocuments::documents() const {
  QSettings settings(storeFile(), QSettings::IniFormat);
  std::vector<std::filesystem::path> result;
  for (const QString& entry : settings.value(key).toStringList()) result.emplace_back(entry.toStdString());
  return result;
}

void RecentDocuments::removeDocument(const std::filesystem::path& file) {
  QSettings settings(storeFile(), QSettings::IniFormat);
  QStringList list = settings.value(key).toStringList();
  // Compares the exact stored text, so the path must be spelled as documents() returns it.
  if (list.removeAll(QString::fromStdString(file.string())) > 0) settings.setValue(key, list);
}

void RecentDocuments::clear() {
  QSettings settings(storeFile(), QSettings::IniFormat);
  settings.remove(key);
}

void RecentDocuments::setOpenHandler(std::function<void(const std::filesystem::path&)> handler) {
  openHandler_ = std::move(handler);
}

void RecentDocuments::open(const std::filesystem::path& file) const {
  if (openHandler_) openHandler_(file);
}

void RecentDocuments::fillMenu(Menu& menu) {
  menu.removeAllItems();
  std::vector<std::filesystem::path> present;
  for (const auto& file : documents()) {
    std::error_code error;
    // This overload reports failure instead of throwing; a file that can't be checked is left out
    // of the menu but stays in the store.
    if (std::filesystem::exists(file, error)) present.push_back(file);
  }
  std::map<std::string, int> nameCount;
  for (const auto& file : present) ++nameCount[file.filename().string()];
  for (const auto& file : present) {
    MenuItem item;
    item.title = file.filename().string();
    // With /a/plan.txt and /b/plan.txt both present the count is 2, and the folder names a and b
    // tell the titles apart.
    if (nameCount[item.title] > 1) item.title += " \u2014 " + file.parent_path().filename().string();
    item.objectName = "OpenRecent:" + file.string();
    item.action = [this, file] { open(file); };
    menu.addItem(std::move(item));
  }
  menu.addSeparator();
  MenuItem clearItem;
  clearItem.title = "Clear Menu";
  const bool any = !present.empty();
  clearItem.validate = [any] { return any; };
  clearItem.action = [this] { clear(); };
  menu.addItem(std::move(clearItem));
}

}  // namespace platform
