/*
 * Decides which window receives a file handed to the application. Routing asks the front window
 * first, then looks up registered destinations by extension, and lets the user choose when several
 * remain. A file is noted as recent only after a window has accepted it.
 */
#include "VelinorApp/Shell/FileOpenDestination.hpp"

#include "platform/core/Text.hpp"

namespace app {

namespace {

// A trailing separator (a folder given as "x.quad/") still names "x.quad".
std::filesystem::path lastComponent(const std::filesystem::path& file) {
  std::filesystem::path name = file.filename();
  // For "x.quad/" the filename is empty and the parent path is "x.quad", whose filename is used.
  // The root is its own parent and stays empty.
  if (name.empty() && file.has_parent_path() && file.parent_path() != file) name = file.parent_path().filename();
  return name;
}

std::string displayable(const std::string& bytes) {
  return platform::fromCodePoints(platform::codePoints(bytes));
}

bool opened(const std::filesystem::path& file, bool result, const FileOpenDestination::Environment& environment) {
  if (result && environment.noteNewRecentDocument) environment.noteNewRecentDocument(file);
  return result;
}

}  // namespace

FileOpenDestinationRegistry& FileOpenDestination::registry() {
  static FileOpenDestinationRegistry shared;
  return shared;
}

void FileOpenDestination::registerDestination(FileOpenDestination destination) {
  registry().registerDestination(std::move(destination));
}

bool FileOpenDestination::route(const std::filesystem::path& file, const Environment& environment) {
  return registry().route(file, environment);
}

std::string FileOpenDestination::routingExtension(const std::filesystem::path& file) {
  std::string extension = lastComponent(file).extension().string();
  // "Photo.TIFF" yields ".TIFF", then "TIFF", then "tiff". A name ending in a dot has the
  // extension ".", which becomes empty here.
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::string FileOpenDestination::choiceMessage(const std::filesystem::path& file) {
  return "Open \u201C" + displayable(lastComponent(file).string()) + "\u201D in\u2026";
}

void FileOpenDestinationRegistry::registerDestination(FileOpenDestination destination) {
  for (const FileOpenDestination& existing : destinations_)
    if (existing.name == destination.name) return;
  destinations_.push_back(std::move(destination));
}

// The pointers lead into the registry's own vector, so a later registration may invalidate them;
// use them at once.
std::vector<const FileOpenDestination*> FileOpenDestinationRegistry::matches(const std::string& extension) const {
  std::vector<const FileOpenDestination*> result;
  for (const FileOpenDestination& destination : destinations_)
    if (destination.extensions.contains(extension)) result.push_back(&destination);
  return result;
}

bool FileOpenDestinationRegistry::route(const std::filesystem::path& file,
                                        const FileOpenDestination::Environment& environment) const {
  const std::string extension = FileOpenDestination::routingExtension(file);
  VLNExternalFileOpening* declined = nullptr;
  if (environment.frontOpener) {
    if (VLNExternalFileOpening* front = environment.frontOpener(extension)) {
      if (front->openFile(file)) return opened(file, true, environment);
      // Remembered so that the same window is not offered the file again through its destination.
      declined = front;
    }
  }
  std::vector<const FileOpenDestination*> found = matches(extension);
  // The front window has said no, and told the user why: handing it the
  // same file again would only repeat its alert.
  if (declined)
    std::erase_if(found, [declined](const FileOpenDestination* destination) {
      // A destination without existingWindow, or whose window is a different one, stays in the
      // list.
      return destination->existingWindow && destination->existingWindow() == declined;
    });
  if (found.empty()) return false;
  const FileOpenDestination* chosen = found.front();
  if (found.size() > 1) {
    // Without a way to ask, several matches count as not opened rather than picking one silently.
    if (!environment.choose) return false;
    std::vector<std::string> buttons;
    for (const FileOpenDestination* destination : found) buttons.push_back(destination->name);
    buttons.push_back("Cancel");
    const int response = environment.choose(FileOpenDestination::choiceMessage(file), buttons);
    // Button indexes match the positions in found. With two matches Cancel is index 2, equal to
    // the size, so this one test covers Cancel, a negative answer and anything out of range.
    if (response < 0 || static_cast<std::size_t>(response) >= found.size()) return false;
    chosen = found[static_cast<std::size_t>(response)];
  }
  if (!chosen->open) return false;
  return opened(file, chosen->open(file), environment);
}

}  // namespace app
