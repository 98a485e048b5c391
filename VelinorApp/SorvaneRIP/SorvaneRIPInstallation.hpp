#pragma once
// What this system knows of the SorvaneRIP installation under
// DriverRoots::sorvaneRIP: its bundle's version and model list, where its
// tools are, how a tool is run, how a refused run is classified and repeated
// with administrator rights, the queue tool's install-curves and refresh-ppd,
// and the queue names in use. Nothing is cached; nothing throws or logs.

#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueueAdmin.hpp"
#include "platform/print/CupsTools.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class AdministratorRunner;
}

namespace app {

class SorvaneRIPInstallation {
 public:
  using PrinterModel = SorvaneRIPConnections::PrinterModel;

  using RunResult = QueueTools::RunResult;

  static constexpr const char* queueToolName = "sorvane-queue";
  static constexpr const char* toolsMissingText = "The SorvaneRIP tools are not installed on this computer.";
  // Every queue-tool run ends within this; past it the run has failed.
  static constexpr std::chrono::seconds toolTimeout{120};

  static std::filesystem::path bundlePath();
  static std::filesystem::path curvesFolder();
  static std::optional<std::string> versionText();
  static std::vector<PrinterModel> printerModels();
  static std::string modelName(const std::string& driver);
  static std::string suggestedQueueName(const std::string& driver, const std::vector<std::string>& existing);
  static std::string replacingDriverIDs(const std::string& text);
  // The bundle's Contents/MacOS, then DriverRoots::sorvaneTools: the first
  // executable file of that name.
  static std::optional<std::filesystem::path> toolURL(const std::string& name);

  // QueueTools::run, QueueTools::isAdministrator and the group, for the
  // setup's callers and tests.
  static RunResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout = toolTimeout);

  static bool isAdministrator();
  static SorvaneRIPQueueAdmin::Outcome classifyRun(int status, const std::string& output, bool isAdministrator);
  static SorvaneRIPQueueAdmin::Outcome classifyRun(const RunResult& run, bool isAdministrator);

  // The queue tool with the arguments as root, by argument vector through
  // the administrator runner. No value when the user cancelled. The tool must
  // resolve to a file that it and every folder above it are owned by the
  // trusted owner and writable by nobody else; otherwise nothing runs.
  static std::optional<std::pair<bool, std::string>> runAsAdministrator(const std::vector<std::string>& arguments,
                                                                        const std::string& prompt);
  static SorvaneRIPQueueAdmin::InstallReport installCurves(const std::vector<std::filesystem::path>& files,
                                                           const std::string& queue);
  static SorvaneRIPQueueAdmin::Outcome refreshPPD(const std::string& queue);
  static std::vector<std::string> allQueueNames(const std::vector<platform::QueueDevice>& adding);

  // Why a path may not run as root; empty when it may.
  static std::string unsafeForRoot(const std::filesystem::path& tool);

  // Settings and test seams.
  static void setAdministratorRunner(platform::AdministratorRunner* runner);  // null: pkexec
  static void setAdministratorGroup(std::string group);                      // default "lpadmin"
  static std::string administratorGroup();
  static void setTrustedOwner(uid_t owner);                                   // default root
};

}  // namespace app
