/*
 * Runs the shared modal panels and turns the picked files into quad documents, images or ink
 * components. The choosers get one path from a common panel helper; those that also load hand it
 * on to a reader, which fetches the bytes, decodes them and builds the result. An empty optional
 * or a null pointer stands for both a cancelled panel and a failed read, so callers can't tell the
 * two apart from the result alone. No state is kept between calls: the presenters come from the
 * services passed in.
 */
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"

#include "VelinorApp/CurveEditors/CurveFileText.hpp"
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/ui/RecentDocuments.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

namespace app {

namespace {

namespace fs = std::filesystem;

// Blocks until the panel closes and takes the first path only. A confirmed panel without paths
// counts as cancelled, which keeps front() off an empty list.
std::optional<fs::path> runOpenPanel(const std::string& title, std::vector<std::string> types, bool folders,
                                     const CurveFilesServices& services) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = title;
  request.allowedTypes = std::move(types);
  request.canCreateDirectories = folders;
  const auto response = services.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return std::nullopt;
  return response.paths.front();
}

void noteRecent(const fs::path& file) { platform::RecentDocuments::shared().noteNewRecentDocument(file); }

// The bytes of a regular file; none for a missing, unreadable or special one.
std::optional<std::vector<std::uint8_t>> regularFileBytes(const fs::path& file) {
  // The error_code overload answers false for a missing or unreachable file where the other
  // overload could throw.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  // The file can still vanish or be locked between the check and the read, so the read needs its
  // own handler.
  try {
    return platform::readFile(file);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

std::string couldNotRead(const fs::path& file) {
  return "Could not read \u201C" + file.filename().string() + "\u201D. Make sure the file is still there, then try again.";
}

// Fills in only the raw lines and the name; parsing is left to the caller. Since carriage returns
// go before the split, "a\r\nb" gives the lines "a" and "b". Null when the bytes don't decode as
// text.
std::shared_ptr<QuadDataFile> quadFromBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  const auto text = decodeText(bytes);
  if (!text) return nullptr;
  auto document = std::make_shared<QuadDataFile>();
  std::string plain;
  plain.reserve(text->size());
  for (char c : *text)
    if (c != '\r') plain.push_back(c);
  document->rawQuadData = platform::splitLinesLF(plain);
  document->fileName = file.filename().string();
  return document;
}

}  // namespace

// The kind serves as both title word and filter: "quad" gives "Choose a quad file to open" and
// admits the extension quad, written without its dot.
std::optional<fs::path> chooseFile(const std::string& kind, const CurveFilesServices& services) {
  return runOpenPanel("Choose a " + kind + " file to open", {kind}, false, services);
}

// A picked file that can't be read still yields a ChosenImage with its path and no image; only a
// cancelled panel yields none.
std::optional<ChosenImage> chooseImageFile(const CurveFilesServices& services) {
  const auto file = runOpenPanel("Open an image file", {"jpg", "jpeg", "tif", "tiff"}, true, services);
  if (!file) return std::nullopt;
  ChosenImage chosen;
  chosen.url = *file;
  try {
    std::error_code error;
    if (fs::is_regular_file(*file, error)) chosen.image = platform::readImage(*file);
  } catch (const platform::Error&) {
    chosen.image.reset();
  }
  noteRecent(*file);
  return chosen;
}

std::shared_ptr<QuadDataFile> readQuadFile(const fs::path& file, const CurveFilesServices& services) {
  std::shared_ptr<QuadDataFile> document;
  // A file without bytes and one whose bytes aren't text both leave the document null, so a single
  // alert below covers them.
  if (const auto bytes = regularFileBytes(file)) document = quadFromBytes(file, *bytes);
  if (!document) {
    showCannotOpenAlert("Quad", couldNotRead(file), services);
    return nullptr;
  }
  noteRecent(file);
  return document;
}

std::shared_ptr<QuadDataFile> chooseQuadFile(const CurveFilesServices& services) {
  const auto file = runOpenPanel("Choose a quad file", {"quad"}, false, services);
  return file ? readQuadFile(*file, services) : nullptr;
}

std::optional<VLN_InkComponent> readComponentFile(const fs::path& file, const CurveFilesServices& services) {
  const auto bytes = regularFileBytes(file);
  if (!bytes) return std::nullopt;
  // Catches std::exception because parse errors from the JSON library and conversion errors from
  // fromJSON() are answered alike. Noting the file comes after both steps, so a damaged file isn't
  // listed as recent.
  try {
    const auto json = nlohmann::json::parse(bytes->begin(), bytes->end());
    VLN_InkComponent component(file.filename().string(), VLNInkComponent::fromJSON(json));
    noteRecent(file);
    return component;
  } catch (const std::exception&) {
    reportReadFailure("VLN Component", file.filename().string(), services);
    return std::nullopt;
  }
}

std::optional<VLN_InkComponent> readQuadAsComponent(const fs::path& file, const CurveFilesServices& services) {
  const auto bytes = regularFileBytes(file);
  if (!bytes) return std::nullopt;
  auto document = quadFromBytes(file, *bytes);
  if (!document) {
    showCannotOpenAlert("Quad", couldNotRead(file), services);
    return std::nullopt;
  }
  // Must come before the copies below: quadFromBytes() has set only the raw lines and the file
  // name.
  document->parseQuadData(document->rawQuadData);
  VLN_InkComponent component(document->fileName);
  component.inkList = document->inkList;
  std::vector<shared::CIELab> neutral;
  // 21 steps from light to dark, five apart between 95 and 5, with 99 and 1 at the ends in place
  // of 100 and 0.
  for (double L : {99, 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 1})
    neutral.push_back(shared::CIELab::fromL(L));
  component.labArray = neutral;
  component.curveArray = document->inputQuadCurveArray;
  component.notes = document->quadNotes;
  noteRecent(file);
  return component;
}

std::optional<VLN_InkComponent> chooseComponentOrQuadFile(const CurveFilesServices& services) {
  const auto file = runOpenPanel("Choose a VLN Profile or QTR Quad file", {"quad", "vlnc"}, false, services);
  if (!file) return std::nullopt;
  // Compared exactly: an extension in capitals is neither.
  const std::string extension = file->extension().string();
  // extension() includes the dot, unlike the panel's filter list, hence ".vlnc" here and "vlnc"
  // above.
  if (extension == ".vlnc") return readComponentFile(*file, services);
  if (extension == ".quad") return readQuadAsComponent(*file, services);
  // A file typed into the panel is not filtered by it: say which ones count.
  showCannotOpenAlert("This", "\u201C" + file->filename().string() +
                                  "\u201D is not a file this window takes. It blends VLN components (.vlnc) and "
                                  "QuadToneRIP curves (.quad): choose one of those.",
                      services);
  return std::nullopt;
}

// The kind lands inside the title, so "Quad" reads "Can't open Quad File". Returns once the modal
// alert has been run.
void showCannotOpenAlert(const std::string& kind, const std::string& message, const CurveFilesServices& services) {
  platform::AlertRequest request;
  request.messageText = "Can't open " + kind + " File";
  request.informativeText = message;
  request.style = platform::AlertStyle::informational;
  request.buttons = {"OK"};
  services.alertPresenter().runModal(request);
}

// Wording for contents that were read but not understood; couldNotRead() instead asks whether the
// file is still there.
void reportReadFailure(const std::string& kind, const std::string& fileName, const CurveFilesServices& services) {
  showCannotOpenAlert(kind,
                      "Could not read \u201C" + fileName +
                          "\u201D. The file may be damaged or saved in a format this window can't open. Choose a "
                          "different file.",
                      services);
}

void SaveTextFile::run() const {
  // The panel works on the text and closure as they are now.
  platform::mainQueue().async([text = fileContentToWrite, name = suggestedName, saved = onSaved, services = services] {
    platform::FilePanelRequest request;
    request.kind = platform::FilePanelKind::save;
    request.allowedTypes = {"txt"};
    request.canCreateDirectories = true;
    if (name) request.suggestedName = *name;
    const auto response = services.panelPresenter().runModal(request);
    if (!response.confirmed || response.paths.empty()) return;
    fs::path file = response.paths.front();
    // Only a name without an extension is completed: "notes" becomes "notes.txt", while "notes.md"
    // stays as typed.
    if (file.extension().empty()) file += ".txt";
    try {
      platform::writeFileAtomically(file, text);
    } catch (const platform::Error& error) {
      showCouldNotSaveFile(services, error.what());
      return;
    }
    // The callback is optional, and calling an empty std::function would throw. It receives the
    // final path, including an added ".txt".
    if (saved) saved(file);
  });
}

}  // namespace app
