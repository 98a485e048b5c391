#pragma once
// The open panels several windows share, the .quad reader, the "Can't open"
// alert and SaveTextFile. Main thread only; panels and alerts are modal and go
// through the services' presenters. Files read successfully are noted under
// Open Recent.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"
#include "platform/image/Image.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

// "Choose a <kind> file to open", files of that extension only; not read.
std::optional<std::filesystem::path> chooseFile(const std::string& kind, const CurveFilesServices& services = {});

struct ChosenImage {
  std::optional<platform::Image> image;  // none when the file is not a readable image
  std::filesystem::path url;
};
// "Open an image file" (jpg, jpeg, tif, tiff; folders may be chosen); none
// when cancelled.
std::optional<ChosenImage> chooseImageFile(const CurveFilesServices& services = {});

// The file's lines (carriage returns dropped, split at line feeds), not
// parsed; a file that cannot be read shows "Can't open Quad File".
std::shared_ptr<QuadDataFile> readQuadFile(const std::filesystem::path& file, const CurveFilesServices& services = {});
std::shared_ptr<QuadDataFile> chooseQuadFile(const CurveFilesServices& services = {});
// A .vlnc component, or a .quad read as one with the neutral 21-step ramp.
std::optional<VLN_InkComponent> chooseComponentOrQuadFile(const CurveFilesServices& services = {});
// The component in a .vlnc file; bad JSON or types show the "VLN Component"
// alert. Only regular files are read.
std::optional<VLN_InkComponent> readComponentFile(const std::filesystem::path& file,
                                                  const CurveFilesServices& services = {});
std::optional<VLN_InkComponent> readQuadAsComponent(const std::filesystem::path& file,
                                                    const CurveFilesServices& services = {});

void showCannotOpenAlert(const std::string& kind, const std::string& message, const CurveFilesServices& services = {});
void reportReadFailure(const std::string& kind, const std::string& fileName, const CurveFilesServices& services = {});

// Saves a text through a save panel started on the next main-queue turn;
// run() returns at once and the object need not outlive it. A failed write
// shows "Could not save file" with the error; onSaved only after a write.
class SaveTextFile {
 public:
  std::string fileContentToWrite;
  std::optional<std::string> suggestedName;
  std::function<void(const std::filesystem::path&)> onSaved;
  CurveFilesServices services;

  void run() const;
};

}  // namespace app
