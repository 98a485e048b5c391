#pragma once

#include "VelinorApp/Common/VLNExternalFileOpening.hpp"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app {

class FileOpenDestinationRegistry;

// A window that files handed to the application can go to when the key
// window does not take them.
struct FileOpenDestination {
  std::string name;                  // button title and identity in the registry
  std::set<std::string> extensions;  // lower-case, without the dot
  std::function<bool(const std::filesystem::path&)> open;
  // The window `open` would hand the file to, when that window is open now.
  // Routing does not ask it again after it has had the file from the front.
  std::function<VLNExternalFileOpening*()> existingWindow = {};

  // What routing needs from the windows; the Qt side fills it in.
  struct Environment {
    // The key window's controller (or direct child) taking the extension.
    std::function<VLNExternalFileOpening*(const std::string& extension)> frontOpener;
    // Shows the choice alert; answers the index of the pressed button
    // (the destination names, then "Cancel").
    std::function<int(const std::string& message, const std::vector<std::string>& buttons)> choose;
    std::function<void(const std::filesystem::path&)> noteNewRecentDocument;
  };

  // The process-wide registry, filled during launch on the main thread.
  static FileOpenDestinationRegistry& registry();
  // `register` is a reserved word in C++.
  static void registerDestination(FileOpenDestination destination);
  static bool route(const std::filesystem::path& file, const Environment& environment);

  // The extension routing matches on: the last one, ASCII lower-cased; empty
  // for a name without one, a dot file or a name ending in a dot.
  static std::string routingExtension(const std::filesystem::path& file);
  // "Open “<name>” in…", with bytes that are not UTF-8 shown as U+FFFD.
  static std::string choiceMessage(const std::filesystem::path& file);
};

class FileOpenDestinationRegistry {
public:
  // The first registration of a name wins; later ones are ignored.
  void registerDestination(FileOpenDestination destination);
  const std::vector<FileOpenDestination>& destinations() const { return destinations_; }
  // Destinations accepting the extension, in registration order.
  std::vector<const FileOpenDestination*> matches(const std::string& extension) const;
  bool route(const std::filesystem::path& file, const FileOpenDestination::Environment& environment) const;

private:
  std::vector<FileOpenDestination> destinations_;
};

}  // namespace app
