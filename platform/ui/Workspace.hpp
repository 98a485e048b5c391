#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The desktop around the application: showing files in the file manager,
// opening folders and web addresses with the user's chosen programs, the
// trash and the clipboard. Programs are started with an argument vector,
// never through a shell. Main thread only.
class Workspace {
 public:
  // How the desktop is reached; tests replace these.
  struct Seams {
    // Asks the file manager to show and select the items (file:// URLs);
    // false when no file manager answered.
    std::function<bool(const std::vector<std::string>& uris)> showItems;
    // Runs an opener (xdg-open) until it exits; true only when it exited
    // with status 0, so a reveal that no handler took is not reported as done.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> runOpener;
  };
  // The default runOpener: the program from PATH, output discarded, up to
  // ten seconds for its exit status (one still running then counts as failed).
  static bool runOpener(const std::string& program, const std::vector<std::string>& arguments);
  static void setSeams(Seams seams);
  static void resetSeams();

  // Shows the file selected in its folder (org.freedesktop.FileManager1
  // ShowItems answered), or else opens the folder that holds it. False when
  // neither reported success or there is no path.
  static bool revealFile(const std::filesystem::path& file);
  // Opens a folder (or any file) with the desktop's handler (xdg-open);
  // false unless the opener reported success.
  static bool openPath(const std::filesystem::path& path);
  // Opens a web or mail address; false for text that is not an absolute URL.
  static bool openURL(const std::string& url);

  // Moves the item into the trash off the main thread, then calls the
  // completion on the main queue with where it went, or with nothing and the
  // error's sentence.
  using TrashCompletion =
      std::function<void(std::optional<std::filesystem::path> trashed, const std::string& error)>;
  static void moveToTrash(const std::filesystem::path& item, TrashCompletion completion);

  static void setClipboardText(const std::string& text);
  static std::string clipboardText();
};

}  // namespace platform
