#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace app {

// Adopted by window controllers that can open a file handed to the
// application (command line, second launch, the desktop's Open With).
class VLNExternalFileOpening {
public:
  virtual ~VLNExternalFileOpening() = default;
  // Lower-case extensions without the dot.
  virtual std::set<std::string> handledExtensions() const = 0;
  // True when the file was opened; a failure is reported by the window itself.
  virtual bool openFile(const std::filesystem::path& file) = 0;
};

}  // namespace app
