/*
 * Writes SorvaneChrome profiles and brings them into SorvaneRIP queues. save works without
 * dialogs, from a locked temporary folder, while runSavePanel asks for a name and place, has the
 * written file linted, then installs it if wanted and offers it to the library. Both settle the
 * name and device before they ask for problems, since the check reads the finished copy. Both
 * install through the queue tool and copy into the queue's folder only when that tool is not
 * found. The hook for recent documents is shared between calls and guarded by a mutex.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/PrinterDriverKind.hpp"
#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/Printers.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

namespace app {

namespace fs = std::filesystem;
using shared::SorvaneChromeProfile;

namespace {

const platform::SystemLog& log() {
  static const platform::SystemLog instance("com.Ferrowind.VelinorMaster", "SorvaneRIP");
  return instance;
}

std::mutex recentHookMutex;
// Callers must hold recentHookMutex while they use the returned reference.
std::function<void(const fs::path&)>& recentHook() {
  static std::function<void(const fs::path&)> hook;
  return hook;
}

void noteRecentDocument(const fs::path& file) {
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(recentHookMutex);
    // Copied under the lock and called after it is released, so a hook that sets a new hook does
    // not deadlock.
    hook = recentHook();
  }
  if (hook) hook(file);
}

// Accepts ASCII letters, digits, dash, underscore and dot. Spaces and equals signs, which have a
// meaning in CUPS option text, are thereby kept out of a resolution choice.
bool isPlainChoice(const std::string& choice) {
  if (choice.empty()) return false;
  for (char c : choice)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
      return false;
  return true;
}

// The arrow is searched from 10, just behind "installed ", so a line that merely starts with that
// word does not count.
bool installedLine(const std::string& output) {
  for (const std::string& line : platform::splitLinesLF(output))
    if (line.starts_with("installed ") && line.find(" -> ", 10) != std::string::npos) return true;
  return false;
}

}  // namespace

// No value means that the tool is not installed, and callers rely on this to choose the plain
// copy. A tool that cannot be started or runs out of time gives status -1 with a text instead.
std::optional<SorvaneRIPProfileSaver::ToolResult> SorvaneRIPProfileSaver::runTool(
    const std::string& name, const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
  const auto tool = SorvaneRIPInstallation::toolURL(name);
  if (!tool) return std::nullopt;
  platform::ProcessRequest request;
  request.executable = *tool;
  request.arguments = arguments;
  request.mergeStderr = true;
  request.timeout = timeout;
  platform::ProcessResult result;
  try {
    result = platform::runProcess(request);
  } catch (const std::exception& error) {
    return ToolResult{-1, error.what(), false};
  }
  // Output that is not valid UTF-8 is dropped and leaves an empty text.
  std::string text = platform::trimWhitespaceAndNewlines(
      platform::decodeUTF8(platform::asBytes(result.standardOutput)).value_or(std::string()));
  if (result.timedOut) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    // Added below what the tool had already printed, so its partial output is kept.
    text += (text.empty() ? "" : "\n") + name + " did not finish within " + std::to_string(seconds) + " seconds.";
    return ToolResult{-1, text, true};
  }
  return ToolResult{result.exitStatus, text, false};
}

// Strips the tool's name and the file's path from each line, leaving the message itself:
// "sorvane-queue: /tmp/a.sch: bad ink" becomes "bad ink". Empty lines are dropped.
std::string SorvaneRIPProfileSaver::lintMessages(const std::string& output) {
  std::string joined;
  for (std::string line : platform::splitLinesLF(output)) {
    if (line.empty()) continue;
    if (line.starts_with("sorvane-queue: ")) line.erase(0, 15);
    if (line.starts_with("sorvane-curves: ")) line.erase(0, 16);
    if (line.starts_with("/"))
      if (const auto at = line.find(".sch: "); at != std::string::npos) line.erase(0, at + 6);
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

std::optional<SorvaneRIPProfileSaver::InstallRun> SorvaneRIPProfileSaver::installCurves(const fs::path& file,
                                                                                        const SorvaneRIPQueue& queue) {
  // A refusal is returned as a result and not as no value, because no value would send the callers
  // on to copy the file into the queue's folder.
  if (const auto refusal = QueueTools::driverToolRefusal(queue.name)) return InstallRun{false, false, *refusal};
  const auto run = runTool(SorvaneRIPInstallation::queueToolName, {"install-curves", queue.name, file.string()},
                           installTimeout);
  if (!run) return std::nullopt;
  // The tool lists the queue's profiles in its PPD.
  PPDFilterProbe::postQueuesChanged();
  // "not installed " must not read as success: the tool's own report line.
  const bool accepted = !run->timedOut && installedLine(run->output);
  // Accepted means that the tool reported the file as installed, clean that it also ended with
  // status 0. An "installed" line with status 1 gives accepted without clean, which callers show
  // as a popup that refreshes later.
  return InstallRun{accepted, accepted && run->status == 0, lintMessages(run->output)};
}

// Returns the reason for a failure, and no value on success.
std::optional<std::string> SorvaneRIPProfileSaver::copyIntoQueueFolder(const fs::path& file,
                                                                      const SorvaneRIPQueue& queue) {
  const auto folder = queue.curvesFolderURL();
  const std::string name = file.filename().string();
  if (!folder) return "The queue's profile folder is not a safe place to write.";
  if (!SorvaneRIPQueue::isSafeQueueFolderName(name)) return "The file name cannot be used in the queue's folder.";
  const fs::path destination = *folder / name;
  // Copied beside, then renamed over: the driver never sees half a file, and
  // the old profile stays until the new one is complete.
  const fs::path beside = *folder / ("." + name + ".velinor-" + std::to_string(::getpid()));
  std::error_code error;
  fs::copy_file(file, beside, fs::copy_options::overwrite_existing, error);
  if (!error) {
    // Adds read permission for everyone to the copy's own bits, so 0600 becomes 0644. This comes
    // before the rename, so the file is already readable when it appears under its final name.
    const auto permissions = fs::status(beside, error).permissions();
    if (!error)
      fs::permissions(beside, permissions | fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                      error);
  }
  if (!error) fs::rename(beside, destination, error);
  if (error) {
    // A separate error code, so that removing the leftover copy does not overwrite the failure to
    // be returned.
    std::error_code ignored;
    fs::remove(beside, ignored);
    return error.message();
  }
  return std::nullopt;
}

// No value means no complaint, which includes the case that the lint tool is not installed. A run
// that times out has status -1 and so counts as a complaint.
std::optional<std::string> SorvaneRIPProfileSaver::lint(const fs::path& file, const std::optional<std::string>& driver) {
  std::vector<std::string> arguments{"lint", file.string()};
  if (driver) {
    arguments.push_back("--driver");
    arguments.push_back(*driver);
  }
  const auto run = runTool("sorvane-curves", arguments, lintTimeout);
  if (!run || run->status == 0) return std::nullopt;
  return lintMessages(run->output);
}

SorvaneRIPProfileSaver::SaveResult SorvaneRIPProfileSaver::save(const SorvaneChromeProfile& profile,
                                                                const std::string& profileName,
                                                                const SorvaneRIPQueue& queue) {
  SorvaneChromeProfile copy = profile;
  const std::string name = SorvaneChromeProfile::sanitizedName(profileName);
  copy.profileName = name;
  copy.name = name;
  // A device already in the profile is kept, and the check below still measures it against this
  // queue.
  if (!copy.device) copy.device = shared::SCHDevice{queue.driver, queue.channels, queue.inkCodes};
  // Problems end the save here, before anything is written; runSavePanel lets the user go on
  // instead.
  const auto problems = copy.sorvaneRIPProblems(queue.inkCodes, queue.driver, queue.channels);
  if (!problems.empty()) {
    std::string joined;
    for (const auto& p : problems) joined += (joined.empty() ? "" : "\n") + p;
    return {std::nullopt, joined};
  }
  const std::string fileName = name + ".sch";
  // Declared outside the try block because the file in it is still needed by the install and the
  // copy further down.
  platform::LockedTemporaryFolder folder;
  try {
    folder = platform::LockedTemporaryFolder::make(installFolderPrefix);
  } catch (const std::exception& error) {
    log().error(std::string("SorvaneChromeProfile save failed: ") + error.what());
    return {std::nullopt, "could not write " + fileName + ": " + error.what()};
  }
  const fs::path file = folder.path() / fileName;
  const auto bytes = shared::SorvaneChromeProfileLibrary::encode(copy);
  if (!bytes) return {std::nullopt, "could not write " + fileName};
  try {
    platform::writeFileAtomically(file, *bytes);
  } catch (const std::exception& error) {
    log().error(std::string("SorvaneChromeProfile save failed: ") + error.what());
    return {std::nullopt, "could not write " + fileName};
  }
  const auto target = queue.curvesFolderURL();
  // Worked out from the queue's folder and the file name, not read from the tool's output. It is
  // empty when the queue has no usable folder.
  const fs::path landed = target ? *target / file.filename() : fs::path();
  const auto run = installCurves(file, queue);
  if (run && run->accepted && run->clean) return {landed, "installed into " + queue.name};
  if (run && run->accepted)
    return {landed, "installed into " + queue.name +
                        "; the Profile popup refreshes within about 30 seconds (an admin user refreshes it at once)"};
  // The tool ran and did not accept the file. Returning here keeps a refused profile from being
  // copied into the folder by the fallback below.
  if (run) return {std::nullopt, run->messages};
  if (const auto failure = copyIntoQueueFolder(file, queue)) return {std::nullopt, *failure};
  return {landed, "copied into " + queue.name + "; the Profile popup refreshes within about 30 seconds"};
}

// Sets the queue's default options. A curve set or resolution that cannot be used is left out, and
// the remaining options are still set.
platform::ToolRun SorvaneRIPProfileSaver::applyPreset(const SorvaneRIPQueue& queue, const std::string& curveSet,
                                                     bool sixteenBit, const std::optional<std::string>& resolution,
                                                     const platform::CupsToolPaths& tools) {
  std::vector<std::pair<std::string, std::string>> options;
  if (SorvaneChromeProfile::isValidSorvaneRIPName(curveSet)) options.emplace_back("SorvaneCurveSet", curveSet);
  else log().error("[SorvaneRIP] lpoptions preset left out a curve set that is not a profile name");
  options.emplace_back("ColorModel", sixteenBit ? "SorvaneGray16" : "SorvaneGray8");
  if (resolution)
    for (const auto& entry : queue.resolutions)
      if (entry.driverName == *resolution) {
        if (isPlainChoice(entry.choice)) options.emplace_back("Resolution", entry.choice);
        // Only the first entry with this driver name is considered, even if its choice was left
        // out.
        break;
      }
  platform::ToolRun run;
  try {
    run = platform::CupsTools(tools).setQueueDefaults(queue.name, options);
    if (!run.started) log().error("[SorvaneRIP] lpoptions preset failed: " + run.startError);
  } catch (const std::exception& error) {
    // An exception ends up in the same field as a failed start, so callers have one place to look.
    run.startError = error.what();
    log().error(std::string("[SorvaneRIP] lpoptions preset failed: ") + error.what());
  }
  return run;
}

// Finds the queue behind a printer name as users see it. Descriptions are searched through all
// printers before queue names, so a description wins over an equal queue name. The match must also
// use the SorvaneRIP driver and be among the installed queues.
std::optional<SorvaneRIPQueue> SorvaneRIPProfileSaver::queue(const std::string& printerName) {
  std::error_code error;
  if (!fs::is_directory(SorvaneRIPInstallation::curvesFolder(), error)) return std::nullopt;
  // As users see it (its description), else by its queue name.
  const auto printers = platform::listPrinters();
  auto found = std::find_if(printers.begin(), printers.end(), [&](const auto& p) { return p.name == printerName; });
  if (found == printers.end())
    found = std::find_if(printers.begin(), printers.end(), [&](const auto& p) { return p.queue == printerName; });
  if (found == printers.end()) return std::nullopt;
  if (PrinterDriverKind(found->makeAndModel).kind != PrinterDriverKind::Kind::sorvaneRIP) return std::nullopt;
  // The listing may lack a queue name; the given name then serves as the id.
  const std::string id = found->queue.empty() ? printerName : found->queue;
  for (SorvaneRIPQueue& queue : SorvaneRIPQueue::installedQueues())
    if (queue.name == id) return std::move(queue);
  return std::nullopt;
}

// Lists each ink code once, in the order in which the inputs first use it. A profile without
// inputs gives an empty list.
std::vector<std::string> SorvaneRIPProfileSaver::inkCodes(const SorvaneChromeProfile& profile) {
  std::vector<std::string> codes;
  std::set<std::string> seen;
  if (const auto inputs = profile.sorvaneRIPInputs())
    for (const auto& [input, curves] : *inputs)
      for (const auto& [slot, curve] : curves) {
        // Inputs may name a slot ("Black") where the head names its code.
        const std::string code = SorvaneChromeProfile::inkCode(slot, std::nullopt);
        if (seen.insert(code).second) codes.push_back(code);
      }
  return codes;
}

SorvaneRIPSaveOptions SorvaneRIPProfileSaver::makeOptions(const Request& request) {
  std::error_code error;
  std::vector<SorvaneRIPQueue> queues;
  // Without the curves folder the options get an empty queue list and the queues are not asked
  // for.
  if (fs::is_directory(SorvaneRIPInstallation::curvesFolder(), error)) queues = SorvaneRIPQueue::installedQueues();
  return SorvaneRIPSaveOptions(queues, request.inkCodes, !request.requiresPrinter);
}

// No value means that the user cancelled or that the file could not be written. Once the file
// exists an Outcome is returned, even if the driver refuses the profile or the installation fails.
std::optional<SorvaneRIPProfileSaver::Outcome> SorvaneRIPProfileSaver::runSavePanel(
    const Request& request, SorvaneRIPSaveOptions& options, platform::FilePanelPresenter& panels,
    platform::AlertPresenter& alerts) {
  std::string proposed = SorvaneChromeProfile::sanitizedName(request.suggestedName);
  fs::path url;
  std::string base;
  // Repeats until the name is valid or the panel is cancelled. After a rejected name the panel
  // opens again with the cleaned-up form as its proposal.
  for (;;) {
    platform::FilePanelRequest panel;
    panel.kind = platform::FilePanelKind::save;
    panel.allowedTypes = {"sch"};
    panel.canCreateDirectories = true;
    panel.suggestedName = proposed;
    panel.message =
        "SorvaneChrome Profile for SorvaneRIP. The name is the profile's identity: a letter first, then letters, "
        "digits, - or _, at most 40 characters.";
    panel.startFolder = request.directoryURL;
    const auto answer = panels.runModal(panel);
    if (!answer.confirmed || answer.paths.empty()) return std::nullopt;
    url = answer.paths.front();
    base = url.stem().string();
    if (SorvaneChromeProfile::isValidSorvaneRIPName(base)) break;
    const std::string suggestion = SorvaneChromeProfile::sanitizedName(base);
    alerts.runModal({"Invalid Profile Name",
                     "\u201c" + base +
                         "\u201d is not a SorvaneRIP profile name. Names start with a letter, then letters, digits, "
                         "underscores or dashes, at most 40 characters, no accents or spaces.\n\nSuggested: " +
                         suggestion,
                     platform::AlertStyle::critical, {"OK"}, std::nullopt, false, {}});
    proposed = suggestion;
  }

  SorvaneChromeProfile copy = request.profile;
  copy.profileName = SorvaneChromeProfile::sanitizedName(base);
  copy.name = copy.profileName;
  // Read after the panel has closed, so changes made to the options while it was open count.
  const SorvaneRIPSaveTarget target = options.selectedTarget();
  const std::optional<std::string> resolution = options.resolution();
  SorvaneChromeProfile::HeadCodes headCodes;
  std::optional<std::string> driver;
  std::optional<std::int64_t> channels;
  if (const auto* queue = target.queue()) {
    copy.device = shared::SCHDevice{queue->driver, queue->channels, queue->inkCodes};
    headCodes = queue->inkCodes;
    driver = queue->driver;
    channels = queue->channels;
  } else if (const auto* head = target.printer()) {
    copy.device = shared::SCHDevice{head->driver, head->channels, head->codes};
    headCodes = head->codes;
    driver = head->driver;
    channels = head->channels;
  } else {
    // With neither queue nor printer chosen the device is cleared, so the copy does not keep one
    // from the original profile. The check below then runs without codes, driver or channels.
    copy.device.reset();
  }
  copy.setPrintResolution(resolution);

  const auto problems = copy.sorvaneRIPProblems(headCodes, driver, channels);
  if (!problems.empty()) {
    std::string joined;
    for (const auto& p : problems) joined += (joined.empty() ? "" : "\n") + p;
    const auto response = alerts.runModal({"SorvaneRIP would refuse this profile", joined, platform::AlertStyle::warning,
                                           {"Save Anyway", "Cancel"}, std::nullopt, false, {}});
    // Button 0 is "Save Anyway"; any other answer ends the save before a file is written.
    if (response.buttonIndex != 0) return std::nullopt;
  }

  // Stays false both when encoding gives nothing and when writing throws, so the two share one
  // alert.
  bool written = false;
  if (const auto bytes = shared::SorvaneChromeProfileLibrary::encode(copy)) {
    try {
      platform::writeFileAtomically(url, *bytes);
      written = true;
    } catch (const std::exception& error) {
      log().error(std::string("SorvaneChromeProfile save failed: ") + error.what());
    }
  }
  if (!written) {
    alerts.runModal({"Could Not Save Profile", "The file could not be written to " + url.string() + ".",
                     platform::AlertStyle::critical, {"OK"}, std::nullopt, false, {}});
    return std::nullopt;
  }

  // Comes before the lint, because the file exists from here on whatever the driver says about it.
  noteRecentDocument(url);
  if (const auto complaint = lint(url, driver)) {
    alerts.runModal({"The SorvaneRIP driver refused the saved profile",
                     *complaint + "\n\nThe file was saved but not installed.", platform::AlertStyle::warning, {"OK"},
                     std::nullopt, false, {}});
    // A refused profile is not installed, but the library copy is still made.
    copyToLibrary(copy, request, url);
    return Outcome{url, target, resolution, false};
  }
  bool installed = false;
  // Installing takes both settings and a real queue as the target. A target that is only a printer
  // model has nowhere to install to.
  if (options.installEnabled() && options.installOn())
    if (const auto* queue = target.queue()) installed = install(url, *queue, alerts);
  copyToLibrary(copy, request, url);
  return Outcome{url, target, resolution, installed};
}

// An empty function turns the notice off, since noteRecentDocument tests the hook before calling
// it.
void SorvaneRIPProfileSaver::setRecentDocumentHook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(recentHookMutex);
  recentHook() = std::move(hook);
}

// Installs the file and tells the user the result in an alert. True means that the profile reached
// the queue's folder, so it also covers a popup that refreshes later and the plain copy without
// the tool.
bool SorvaneRIPProfileSaver::install(const fs::path& file, const SorvaneRIPQueue& queue,
                                     platform::AlertPresenter& alerts) {
  const auto run = installCurves(file, queue);
  const std::string fileName = file.filename().string();
  // The name the driver derives from the file, since the text below offers it as a SorvaneCurveSet
  // value. The file's stem stands in when no such name can be derived.
  const std::string shown =
      SorvaneChromeProfile::sorvaneRIPNameForFileNameBytes(platform::asBytes(fileName)).value_or(file.stem().string());
  const auto say = [&](platform::AlertStyle style, std::string message, std::string text) {
    alerts.runModal({std::move(message), std::move(text), style, {"OK"}, std::nullopt, false, {}});
  };
  if (run && run->accepted && run->clean) {
    say(platform::AlertStyle::informational, "Installed into " + queue.name,
        "\u201c" + shown + "\u201d is in the print dialog's Profile popup for " + queue.name + " now.");
    return true;
  }
  if (run && run->accepted) {
    std::string text = "The profile is in the queue's folder and prints at once with -o SorvaneCurveSet=" + shown +
                       ". Refreshing the Profile popup needs an admin user; the folder watcher refreshes it within "
                       "about 30 seconds.";
    if (!run->messages.empty()) text += "\n\n" + run->messages;
    say(platform::AlertStyle::informational, "Installed into " + queue.name, text);
    return true;
  }
  if (run) {
    say(platform::AlertStyle::warning, "Not installed into " + queue.name,
        run->messages.empty() ? "sorvane-queue reported a problem without a message." : run->messages);
    return false;
  }
  // Reached only when the queue tool was not found; a refusal by the tool has already returned
  // above.
  if (const auto failure = copyIntoQueueFolder(file, queue)) {
    say(platform::AlertStyle::warning, "Could not copy into " + queue.name, *failure);
    return false;
  }
  const auto folder = queue.curvesFolderURL();
  say(platform::AlertStyle::informational, "Copied into " + queue.name,
      "The SorvaneRIP tools were not found, so the file was copied into " + (folder ? folder->string() : "") +
          ". The Profile popup follows within about 30 seconds.");
  return true;
}

// Makes the extra copy only if the request asks for one. Its result is not passed on, so a failed
// library copy does not change the outcome of the save.
void SorvaneRIPProfileSaver::copyToLibrary(const SorvaneChromeProfile& profile, const Request& request,
                                           const fs::path& url) {
  if (!request.copyToLibrary) return;
  const auto library = profilesFolderURL();
  if (!library) return;
  // The file is already in the library then. The folders are compared as normalised text, so
  // "/a/b/../c" equals "/a/c", but symbolic links are not resolved.
  if (library->lexically_normal() == url.parent_path().lexically_normal()) return;
  (void)shared::SorvaneChromeProfileLibrary::save(profile, url.stem().string());
}

}  // namespace app
