#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Menu;

// The application's own Open Recent list: newest first, at most
// `maximumCount` files, kept in the user's configuration folder
// ("Velinor/RecentDocuments.conf") so it survives restarts. Main thread only.
class RecentDocuments {
 public:
  static RecentDocuments& shared();
  static constexpr std::size_t maximumCount = 10;

  // Moves the file to the front (absolute, normalized path).
  void noteNewRecentDocument(const std::filesystem::path& file);
  // As noting each in turn (the last ends first), with the list read and
  // written once: opening hundreds of files at once notes them all.
  void noteNewRecentDocuments(const std::vector<std::filesystem::path>& files);
  std::vector<std::filesystem::path> documents() const;
  // Takes the file off the list (a file that has gone).
  void removeDocument(const std::filesystem::path& file);
  void clear();

  // What choosing an entry does (the application's file-open router).
  void setOpenHandler(std::function<void(const std::filesystem::path&)> handler);
  void open(const std::filesystem::path& file) const;

  // Fills an "Open Recent" menu: one item per file that still exists (its
  // name, with the folder added when two share a name), a separator and
  // "Clear Menu". Meant as the menu's needsUpdate.
  void fillMenu(Menu& menu);

 private:
  std::function<void(const std::filesystem::path&)> openHandler_;
};

}  // namespace platform
