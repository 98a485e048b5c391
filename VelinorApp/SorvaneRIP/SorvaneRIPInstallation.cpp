/*
 * Finds the installed SorvaneRIP files, reads the version and model list from them, and runs the
 * queue tool. Paths come from the current driver roots at each call, and the queue tool is looked
 * up again before it runs, so an installation that appears or goes away is noticed. Installing
 * curves and refreshing a PPD ask QueueTools about a refusal first, then run the tool as the
 * current user. runAsAdministrator takes the other route, checking who owns the tool's path before
 * a runner gets it. The state shared between calls is an injected runner under a mutex and an
 * atomic owner id.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"

#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/Printers/SorvaneHeadRegistry.hpp"
#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"

#include <grp.h>
#include <plist/plist.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace app {

namespace fs = std::filesystem;
using Outcome = SorvaneRIPQueueAdmin::Outcome;

namespace {

std::mutex settingsLock;
// Not owned here. Whoever sets it must keep it alive while a run may use it, because
// runAsAdministrator copies the pointer and calls it after releasing the lock.
platform::AdministratorRunner* injectedRunner = nullptr;
std::atomic<uid_t> trustedOwner{0};

// Changes only A to Z, so the result does not depend on the locale and the bytes of UTF-8
// characters stay intact.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Asks for one byte more than the limit to tell a file that just fits from one that is too long:
// with a limit of 1048576, getting 1048577 bytes means no value. An unreadable file gives no value
// too.
std::optional<std::string> readSmallFile(const fs::path& path, std::size_t limit) {
  std::string bytes;
  try {
    bytes = platform::readFileHead(path, limit + 1);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
  if (bytes.size() > limit) return std::nullopt;
  return bytes;
}

// Each carriage return becomes a line feed and is not dropped, so "a\r\nb" turns into "a\n\nb".
std::string withoutCarriageReturns(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

}  // namespace

fs::path SorvaneRIPInstallation::bundlePath() { return platform::DriverRoots::current().sorvaneRIP / "SorvaneRIP.bundle"; }

fs::path SorvaneRIPInstallation::curvesFolder() { return platform::DriverRoots::current().sorvaneRIP / "Curves"; }

std::optional<std::string> SorvaneRIPInstallation::versionText() {
  const auto bytes = readSmallFile(bundlePath() / "Contents/Info.plist", 1u << 20);
  if (!bytes || bytes->empty()) return std::nullopt;
  plist_t root = nullptr;
  // The 1 MiB limit above keeps the size within 32 bits, so the cast loses nothing.
  plist_from_memory(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::string> version;
  if (plist_get_node_type(root) == PLIST_DICT) {
    // The node belongs to root: it is not freed by itself and must not be used after plist_free.
    plist_t node = plist_dict_get_item(root, "CFBundleShortVersionString");
    if (node && plist_get_node_type(node) == PLIST_STRING) {
      char* value = nullptr;
      plist_get_string_val(node, &value);
      if (value) version = std::string(value);
      // The string is a copy that the caller must free; free also accepts the null left when there
      // was no value.
      std::free(value);
    }
  }
  plist_free(root);
  return version;
}

// An id that is not in the table comes back unchanged.
std::string SorvaneRIPInstallation::modelName(const std::string& driver) {
  for (const auto& row : SorvaneHeadRegistry::table())
    if (row.driver == driver) return row.printer;
  return driver;
}

std::vector<SorvaneRIPInstallation::PrinterModel> SorvaneRIPInstallation::printerModels() {
  std::vector<std::string> ids;
  // The bundle's list wins. The built-in table is used only when this one is missing, over 4 MiB,
  // not valid UTF-8 or without a single id.
  if (const auto bytes = readSmallFile(bundlePath() / "Contents/Resources/printers.txt", 4u << 20)) {
    if (const auto text = platform::decodeUTF8(platform::asBytes(*bytes))) {
      for (const std::string& raw : platform::splitLinesLF(*text)) {
        const std::string line = platform::trimCharacters(raw, " \t");
        if (line.empty() || line.front() == '#') continue;
        // The id ends at the first space. Without a space find returns npos, and substr then takes
        // the whole line.
        ids.push_back(line.substr(0, line.find(' ')));
      }
    }
  }
  if (ids.empty())
    for (const auto& row : SorvaneHeadRegistry::table()) ids.push_back(row.driver);
  std::vector<PrinterModel> models;
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    // The insertion doubles as the duplicate test, so the first mention of an id is the one kept.
    if (id.starts_with("escp2-sorvane") || !seen.insert(id).second) continue;
    models.push_back({id, modelName(id)});
  }
  // Stable, so models whose names compare equal stay in the order of the list.
  std::stable_sort(models.begin(), models.end(),
                   [](const PrinterModel& a, const PrinterModel& b) { return finderLess(a.name, b.name); });
  return models;
}

// Compares names without regard to case but returns the candidate's own spelling. For "escp2-p900"
// the candidate is "SorvaneP900"; if "sorvanep900" exists, the result is "SorvaneP900-2", then
// "-3" and so on until one is free.
std::string SorvaneRIPInstallation::suggestedQueueName(const std::string& driver,
                                                       const std::vector<std::string>& existing) {
  std::string rest = driver.starts_with("escp2-") ? driver.substr(6) : driver;
  if (!rest.empty()) {
    // Split by code points, so a first letter of several bytes is not cut in half.
    const std::u32string chars = platform::codePoints(rest);
    const std::string first = platform::uppercased(platform::fromCodePoints(chars.substr(0, 1)));
    rest = first + platform::fromCodePoints(chars.substr(1));
  }
  const std::string candidate = "Sorvane" + rest;
  std::set<std::string> taken;
  for (const std::string& name : existing) taken.insert(platform::lowercased(name));
  if (!taken.contains(platform::lowercased(candidate))) return candidate;
  for (int n = 2;; ++n) {
    const std::string numbered = candidate + "-" + std::to_string(n);
    if (!taken.contains(platform::lowercased(numbered))) return numbered;
  }
}

// Copies the text and puts a model name in place of each driver id. In "use escp2-p900, ok" the id
// starts at 4 and ends before the comma at 14. The search goes on behind the id in the input, so
// inserted names are not searched again.
std::string SorvaneRIPInstallation::replacingDriverIDs(const std::string& text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto found = text.find("escp2-", at);
    if (found == std::string::npos) break;
    std::size_t end = found + 6;
    // Only lowercase letters and digits continue an id: "escp2-p900-x" is looked up as
    // "escp2-p900" and "-x" stays as text.
    while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= '0' && text[end] <= '9')))
      ++end;
    result.append(text, at, found - at);
    if (end == found + 6) {
      result.append("escp2-");
    } else {
      result += modelName(text.substr(found, end - found));
    }
    at = end;
  }
  result.append(text, std::min(at, text.size()));
  return result;
}

std::optional<fs::path> SorvaneRIPInstallation::toolURL(const std::string& name) {
  // The name is appended to two folders, so it must be a single path component that cannot lead
  // out of them.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  for (const fs::path& candidate : {bundlePath() / "Contents/MacOS" / name, platform::DriverRoots::current().sorvaneTools / name}) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

SorvaneRIPInstallation::RunResult SorvaneRIPInstallation::run(const fs::path& executable,
                                                              const std::vector<std::string>& arguments,
                                                              std::chrono::milliseconds timeout) {
  return QueueTools::run(executable, arguments, timeout);
}

bool SorvaneRIPInstallation::isAdministrator() { return QueueTools::isAdministrator(); }

// A success never asks for more rights, whatever its output says. A failure does when the text
// sounds like a refusal or the user is no administrator: for an administrator, status 1 with
// "Forbidden" asks, status 1 with "bad file" does not.
Outcome SorvaneRIPInstallation::classifyRun(int status, const std::string& output, bool isAdministrator) {
  const std::string lower = asciiLower(output);
  bool refused = false;
  for (const char* word : {"forbidden", "unauthorized", "not authorized", "not allowed", "permission denied"})
    refused = refused || lower.find(word) != std::string::npos;
  const bool succeeded = status == 0;
  return {succeeded, !succeeded && (refused || !isAdministrator), output};
}

Outcome SorvaneRIPInstallation::classifyRun(const RunResult& run, bool isAdministrator) {
  Outcome outcome = classifyRun(run.status, run.output, isAdministrator);
  // More rights would not make a tool that hangs finish.
  if (run.timedOut) outcome.needsAdministrator = false;
  return outcome;
}

// Walks from the resolved tool up to the root folder and returns the first objection. The folders
// matter as much as the file, because whoever can write to a folder can replace what it holds.
std::string SorvaneRIPInstallation::unsafeForRoot(const fs::path& tool) {
  std::error_code error;
  const fs::path resolved = fs::canonical(tool, error);
  if (error) return tool.string() + " cannot be resolved.";
  // Read once, so the whole walk uses one owner even if the setting changes meanwhile.
  const uid_t owner = trustedOwner;
  fs::path step = resolved;
  for (;;) {
    struct stat info {};
    if (::lstat(step.c_str(), &info) != 0) return step.string() + " cannot be examined.";
    const bool isTool = step == resolved;
    if (isTool && !S_ISREG(info.st_mode)) return step.string() + " is not a file.";
    // A sticky folder of root's (like /tmp) lets nobody replace what others own.
    const bool stickyRoot = !isTool && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) && info.st_uid == 0;
    if (!stickyRoot) {
      // Root is accepted beside the trusted owner, so upper folders may still be root's when
      // another owner is set.
      if (info.st_uid != owner && info.st_uid != 0) return step.string() + " is not owned by root.";
      if (info.st_mode & (S_IWGRP | S_IWOTH)) return step.string() + " may be changed by other users.";
    }
    // The root folder is its own parent, so without this stop the loop would not end.
    if (step == step.root_path()) break;
    step = step.parent_path();
  }
  return {};
}

std::optional<std::pair<bool, std::string>> SorvaneRIPInstallation::runAsAdministrator(
    const std::vector<std::string>& arguments, const std::string& prompt) {
  const auto tool = toolURL(queueToolName);
  if (!tool) return std::pair{false, std::string(toolsMissingText)};
  if (const std::string unsafe = unsafeForRoot(*tool); !unsafe.empty())
    return std::pair{false, "The SorvaneRIP queue tool was not run with administrator rights: " + unsafe};
  platform::ProcessRequest request;
  // The runner gets the resolved path, the form that unsafeForRoot examined, and not a link to it.
  request.executable = fs::canonical(*tool);
  request.arguments = arguments;
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.mergeStderr = true;
  request.timeout = toolTimeout;
  platform::AdministratorRunner* runner;
  {
    // Held only while the pointer is copied, so a long run does not block setAdministratorRunner.
    std::lock_guard guard(settingsLock);
    runner = injectedRunner;
  }
  platform::PkexecAdministratorRunner pkexec;
  if (!runner) runner = &pkexec;
  platform::AdministratorOutcome outcome;
  try {
    outcome = runner->run(request, prompt);
  } catch (const std::exception& error) {
    return std::pair{false, "could not run " + tool->string() + ": " + error.what()};
  }
  if (outcome.cancelled) return std::nullopt;
  // The queue tool lists a queue's profiles in its PPD.
  PPDFilterProbe::postQueuesChanged();
  const std::string raw = outcome.standardOutput + outcome.standardError;
  const auto bytes = platform::asBytes(raw);
  // Latin-1 gives every byte a character, so output that is not valid UTF-8 can still be shown.
  std::string text = withoutCarriageReturns(
      platform::trimWhitespaceAndNewlines(platform::decodeUTF8(bytes).value_or(platform::decodeLatin1(bytes))));
  if (outcome.notAuthorized || outcome.exitStatus != 0)
    return std::pair{false, text.empty() ? std::string("the command failed") : text};
  return std::pair{true, text};
}

// Sorts the tool's output lines into installed and refused files, since one run can accept some
// files and reject others.
SorvaneRIPQueueAdmin::InstallReport SorvaneRIPInstallation::installCurves(const std::vector<fs::path>& files,
                                                                          const std::string& queue) {
  if (const auto refusal = QueueTools::driverToolRefusal(queue)) {
    SorvaneRIPQueueAdmin::InstallReport report;
    report.output = *refusal;
    return report;
  }
  std::vector<std::string> arguments{"install-curves", queue};
  for (const fs::path& file : files) arguments.push_back(file.string());
  // Stands when the tool is not found: its text passes through the parsing below and ends up as
  // the report's output, with both lists empty.
  RunResult result{-1, toolsMissingText, false};
  if (const auto tool = toolURL(queueToolName)) result = run(*tool, arguments);
  PPDFilterProbe::postQueuesChanged();
  SorvaneRIPQueueAdmin::InstallReport report;
  for (const std::string& line : platform::splitLinesLF(result.output)) {
    if (line.empty()) continue;
    if (line.starts_with("installed ")) {
      const auto arrow = line.find(" -> ", 10);
      // "installed " is 10 characters long. In "installed warm.sch -> x" the arrow is at 18, so 8
      // characters from 10 on give "warm.sch".
      if (arrow != std::string::npos) report.installed.push_back(line.substr(10, arrow - 10));
    } else if (line.starts_with("sorvane-queue: ")) {
      const std::string rest = line.substr(15);
      for (const fs::path& file : files) {
        // The path with its colon ties a message to one of the given files. Messages that match
        // none appear only in the report's full output.
        const std::string prefix = file.string() + ": ";
        if (rest.starts_with(prefix)) {
          report.refused.push_back({file.filename().string(), rest.substr(prefix.size())});
          break;
        }
      }
    }
  }
  // Something was installed, but the tool ended with an error or named a waiting job, so the popup
  // is reported as not yet up to date.
  report.popupDeferred = !report.installed.empty() &&
                         (result.status != 0 || result.output.find("has a job printing or waiting") != std::string::npos);
  report.output = result.output;
  return report;
}

Outcome SorvaneRIPInstallation::refreshPPD(const std::string& queue) {
  if (const auto refusal = QueueTools::driverToolRefusal(queue)) return {false, false, *refusal};
  RunResult result{-1, toolsMissingText, false};
  if (const auto tool = toolURL(queueToolName)) result = run(*tool, {"refresh-ppd", queue});
  PPDFilterProbe::postQueuesChanged();
  return classifyRun(result, isAdministrator());
}

std::vector<std::string> SorvaneRIPInstallation::allQueueNames(const std::vector<platform::QueueDevice>& adding) {
  return QueueTools::allQueueNames(adding);
}

void SorvaneRIPInstallation::setAdministratorRunner(platform::AdministratorRunner* runner) {
  std::lock_guard guard(settingsLock);
  injectedRunner = runner;
}

void SorvaneRIPInstallation::setAdministratorGroup(std::string group) { QueueTools::setAdministratorGroup(std::move(group)); }

std::string SorvaneRIPInstallation::administratorGroup() { return QueueTools::administratorGroup(); }

void SorvaneRIPInstallation::setTrustedOwner(uid_t owner) { trustedOwner = owner; }

}  // namespace app
