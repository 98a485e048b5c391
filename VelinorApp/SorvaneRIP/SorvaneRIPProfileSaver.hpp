#pragma once
// Turns a chrome profile into a file SorvaneRIP accepts and puts it into a
// queue, without panels: the print layout's driver integration uses save()
// and applyPreset(); the tool runner, the checker and the readable tool
// lines serve the setup window too. Runs on the caller's thread; every tool
// run has a deadline.

#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "platform/print/CupsTools.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPSaveOptions.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class AlertPresenter;
class FilePanelPresenter;
}  // namespace platform

namespace app {

class SorvaneRIPProfileSaver {
 public:
  struct Request {
    shared::SorvaneChromeProfile profile;
    std::string suggestedName;
    std::vector<std::string> inkCodes;
    bool requiresPrinter = false;
    bool copyToLibrary = false;
    std::optional<std::filesystem::path> directoryURL;
  };
  struct Outcome {
    std::filesystem::path url;
    SorvaneRIPSaveTarget target;
    std::optional<std::string> resolution;
    bool installed = false;
  };
  // The options every panel of one save shares, made from the request.
  static SorvaneRIPSaveOptions makeOptions(const Request& request);
  // The interactive save: the panel (again after a refused name), the
  // driver's rules, writing, the checker, installing, the library copy. The
  // options are the accessory's state and outlive each re-shown panel.
  static std::optional<Outcome> runSavePanel(const Request& request, SorvaneRIPSaveOptions& options,
                                             platform::FilePanelPresenter& panels, platform::AlertPresenter& alerts);
  // Installs with an alert for every outcome; true when installed or copied.
  static bool install(const std::filesystem::path& file, const SorvaneRIPQueue& queue, platform::AlertPresenter& alerts);
  static void copyToLibrary(const shared::SorvaneChromeProfile& profile, const Request& request,
                            const std::filesystem::path& url);
  // Open Recent: the ui layer installs what notes a file an interactive save
  // wrote; none by default.
  static void setRecentDocumentHook(std::function<void(const std::filesystem::path&)> hook);

  struct ToolResult {
    int status = -1;
    std::string output;
    bool timedOut = false;
  };
  struct InstallRun {
    bool accepted = false;
    bool clean = false;
    std::string messages;
  };
  struct SaveResult {
    std::optional<std::filesystem::path> url;
    std::string message;
  };

  static constexpr std::chrono::seconds installTimeout{120};
  static constexpr std::chrono::seconds lintTimeout{60};
  // The temporary folder a profile is written in before it is installed.
  static constexpr const char* installFolderPrefix = "SorvaneRIP-install-";

  static SaveResult save(const shared::SorvaneChromeProfile& profile, const std::string& profileName,
                         const SorvaneRIPQueue& queue);
  // lpoptions -p Q -o SorvaneCurveSet=c -o ColorModel=… [-o Resolution=…].
  // A curve set that is not a valid profile name, or a resolution choice
  // holding anything but letters, digits, "-", "_", ".", is left out. The
  // run tells whether the defaults were set.
  static platform::ToolRun applyPreset(const SorvaneRIPQueue& queue, const std::string& curveSet, bool sixteenBit,
                                       const std::optional<std::string>& resolution,
                                       const platform::CupsToolPaths& tools = {});
  // The SorvaneRIP queue of a printer named as users see it, or by its queue.
  static std::optional<SorvaneRIPQueue> queue(const std::string& printerName);
  static std::vector<std::string> inkCodes(const shared::SorvaneChromeProfile& profile);
  static std::string lintMessages(const std::string& output);
  // The tool by argument vector, this process's environment kept, standard
  // error merged, UTF-8 only. None when the tool is not installed.
  static std::optional<ToolResult> runTool(const std::string& name, const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds timeout);
  // Accepted only on a line that begins "installed " and holds " -> ".
  static std::optional<InstallRun> installCurves(const std::filesystem::path& file, const SorvaneRIPQueue& queue);
  // Copied beside the destination, made readable for all, renamed over it.
  static std::optional<std::string> copyIntoQueueFolder(const std::filesystem::path& file,
                                                        const SorvaneRIPQueue& queue);
  static std::optional<std::string> lint(const std::filesystem::path& file, const std::optional<std::string>& driver);
};

}  // namespace app
