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
// never through a shell, and never waited for: an opener that started
// counts as having shown the item, and one that later exits with a failure
// is told to the user in an alert that gives the path or address, so they
// can open it themselves. Main thread only.
class Workspace {
 public:
  // How the desktop is reached; tests replace these.
  struct Seams {
    // Asks the file manager to show and select the items (file:// URLs);
    // false when no file manager answered.
    std::function<bool(const std::vector<std::string>& uris)> showItems;
    // Starts an opener (xdg-open); false when it could not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> runOpener;
  };
  // The default runOpener: the program from PATH, output discarded, left to
  // run; when it exits with anything but status 0 the item is told as not
  // shown (tellOpenFailure), whenever that is.
  static bool runOpener(const std::string& program, const std::vector<std::string>& arguments);
  static void setSeams(Seams seams);
  static void resetSeams();

  // Whether an opener that cannot even be started is told by the workspace
  // (the alert with the path) or by the caller, which then shows the path
  // itself; a later failure of a started opener is told then too, unless the
  // caller's own alert gives the path whatever happens (callerShowsPath):
  // one alert rather than a second on top of it; such a failure is only
  // written to the trace log.
  enum class Failure { tell, callerTells, callerShowsPath };

  // Shows the file selected in its folder (org.freedesktop.FileManager1
  // ShowItems answered), or else opens the folder that holds it. False when
  // there is no path or no opener could be started.
  static bool revealFile(const std::filesystem::path& file, Failure failure = Failure::tell);
  // Opens a folder (or any file) with the desktop's handler (xdg-open);
  // false when no opener could be started.
  static bool openPath(const std::filesystem::path& path, Failure failure = Failure::tell);
  // Opens a web or mail address; false for text that is not an absolute URL
  // (nothing is told then) or when no opener could be started.
  static bool openURL(const std::string& url, Failure failure = Failure::tell);

  // The alert "Nothing Showed the File" (or "Nothing Opened the Page") with
  // the item's path or address; items that fail while one is up join the
  // next. A file:// URL is shown as its path.
  static void tellOpenFailure(const std::string& item);

  // Moves the item into the trash off the main thread, then calls the
  // completion on the main queue with where it went, or with nothing and the
  // error's sentence.
  using TrashCompletion =
      std::function<void(std::optional<std::filesystem::path> trashed, const std::string& error)>;
  static void moveToTrash(const std::filesystem::path& item, TrashCompletion completion);

  static void setClipboardText(const std::string& text);
  static std::string clipboardText();

 private:
  static bool startOpener(const std::string& argument, Failure failure);
};

}  // namespace platform
