/*
 * Builds the tool runs that add, change or remove a print queue and carries them out with the
 * user's own rights or an administrator's. createQueueCommands and its siblings only assemble
 * Command values; nothing happens until run or runAsAdministrator gets the list. run goes tool by
 * tool through QuadToneRIPHost, while runAsAdministrator turns the same list into one shell line.
 * Both pass results through classify, so a caller can try run first and repeat the list as
 * administrator when the outcome says refused. Tool paths, runner and deadline sit in one shared
 * settings object behind a mutex.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPQueueAdmin.hpp"

#include "VelinorApp/Common/JoinedText.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"
#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace app {

namespace {

using namespace std::chrono_literals;

// The lock covers the three fields below it. It is not recursive, so code that holds it must not
// call toolPaths() or another accessor that takes it again.
struct Settings {
  std::mutex lock;
  platform::CupsToolPaths paths;
  std::shared_ptr<platform::AdministratorRunner> runner;
  std::optional<std::chrono::milliseconds> deadline;
};

Settings& settings() {
  static Settings shared;
  return shared;
}

std::string withLineFeeds(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// The override wins over the tool's name. Without one, the file name alone decides, so
// /usr/sbin/lpadmin gets 120 s and /bin/cp gets 30 s.
std::chrono::milliseconds deadlineFor(const std::string& tool) {
  {
    std::lock_guard guard(settings().lock);
    if (settings().deadline) return *settings().deadline;
  }
  const std::string name = std::filesystem::path(tool).filename().string();
  if (name == "lpadmin" || name == "quadcurves") return 120s;
  return 30s;
}

// Inside single quotes the shell expands nothing, so only the apostrophe needs care: close the
// quotes, add an escaped apostrophe, open them again. Bob's becomes 'Bob'\''s', and an empty word
// becomes '' and still counts as an argument.
std::string quotedWord(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string QuadToneRIPQueueAdmin::Command::shellLine() const {
  std::string line = quotedWord(path);
  for (const std::string& argument : arguments) line += " " + quotedWord(argument);
  return line;
}

std::string QuadToneRIPQueueAdmin::Command::displayText() const {
  auto shown = [](const std::string& word) {
    return word.empty() || word.find(' ') != std::string::npos ? "\"" + word + "\"" : word;
  };
  std::string text = shown(std::filesystem::path(path).filename().string());
  for (const std::string& argument : arguments) text += " " + shown(argument);
  return text;
}

platform::CupsToolPaths QuadToneRIPQueueAdmin::toolPaths() {
  std::lock_guard guard(settings().lock);
  return settings().paths;
}

void QuadToneRIPQueueAdmin::setToolPaths(platform::CupsToolPaths paths) {
  std::lock_guard guard(settings().lock);
  settings().paths = std::move(paths);
}

void QuadToneRIPQueueAdmin::setDeadlineOverride(std::optional<std::chrono::milliseconds> deadline) {
  std::lock_guard guard(settings().lock);
  settings().deadline = deadline;
}

std::shared_ptr<platform::AdministratorRunner> QuadToneRIPQueueAdmin::administratorRunner() {
  // Made once, on the first call, and kept as the fallback; setting a null runner brings it back.
  static const auto pkexec = std::make_shared<platform::PkexecAdministratorRunner>();
  std::lock_guard guard(settings().lock);
  return settings().runner ? settings().runner : pkexec;
}

void QuadToneRIPQueueAdmin::setAdministratorRunner(std::shared_ptr<platform::AdministratorRunner> runner) {
  std::lock_guard guard(settings().lock);
  settings().runner = std::move(runner);
}

std::optional<std::vector<QuadToneRIPQueueAdmin::Command>> QuadToneRIPQueueAdmin::createQueueCommands(
    const std::string& name, const std::string& ppdPath, const std::string& deviceURI,
    const std::optional<std::string>& location, const std::vector<std::filesystem::path>& curves) {
  // The folder is worked out before any command is built, so a name without one yields no partial
  // list.
  const auto folder = QuadToneRIPDriver::curveFolder(name);
  if (!folder) return std::nullopt;
  std::vector<Command> commands;
  Command add{toolPaths().lpadmin.string(), {"-p", name, "-P", ppdPath, "-v", deviceURI}};
  if (location && !location->empty()) {
    add.arguments.push_back("-L");
    add.arguments.push_back(*location);
  }
  // The place matters: lpadmin reads -E after -p as "enable the queue and accept jobs", but -E
  // before it as a request for encryption.
  add.arguments.push_back("-E");
  commands.push_back(std::move(add));
  // Sticky: every user may add curves, but only a file's owner (or an
  // administrator) may move or replace it.
  commands.push_back({"/bin/mkdir", {"-p", "-m", "1777", folder->string()}});
  // The trailing slash makes cp fail if the target is not a folder, instead of writing a file of
  // that name. The copies come before quadcurves, which has to find the curves in place.
  for (const auto& curve : curves) commands.push_back({"/bin/cp", {"-f", curve.string(), folder->string() + "/"}});
  commands.push_back(quadcurvesCommand(name));
  return commands;
}

QuadToneRIPQueueAdmin::Command QuadToneRIPQueueAdmin::removeQueueCommand(const std::string& name) {
  return {toolPaths().lpadmin.string(), {"-x", name}};
}

QuadToneRIPQueueAdmin::Command QuadToneRIPQueueAdmin::quadcurvesCommand(const std::string& name) {
  // One argument, the queue name; a name that quadcurves could read as an
  // option never gets here (QueueTools::driverToolRefusal).
  return {QuadToneRIPDriver::quadcurvesPath().string(), {name}};
}

// The wording is checked before the status, so a tool that exits with 0 but prints "Forbidden"
// counts as refused. Otherwise a failure is put down to missing rights just when the user is no
// administrator: (1, "", false) gives {false, true} and (1, "", true) gives {false, false}.
std::pair<bool, bool> QuadToneRIPQueueAdmin::classify(int status, const std::string& output, bool isAdministrator) {
  const std::string lower = platform::lowercased(output);
  for (const char* word : {"forbidden", "unauthorized", "not authorized", "not allowed", "permission denied"})
    if (lower.find(word) != std::string::npos) return {false, true};
  const bool succeeded = status == 0;
  return {succeeded, !succeeded && !isAdministrator};
}

namespace {

// Queues added or removed, curves listed anew in a queue's PPD: whoever
// reads PPDs reads them again. Also after a failed run, which may have
// changed a queue before it stopped.
QuadToneRIPQueueAdmin::RunOutcome queuesMayHaveChanged(QuadToneRIPQueueAdmin::RunOutcome outcome) {
  PPDFilterProbe::postQueuesChanged();
  return outcome;
}

}  // namespace

// Output gathered so far goes into the outcome at whichever step the run stops. An empty list
// succeeds with empty output.
QuadToneRIPQueueAdmin::RunOutcome QuadToneRIPQueueAdmin::run(const std::vector<Command>& commands) {
  std::vector<std::string> outputs;
  for (const Command& command : commands) {
    const ToolOutcome result = QuadToneRIPHost::current()->run(command.path, command.arguments, deadlineFor(command.path));
    if (!result.output.empty()) outputs.push_back(result.output);
    // Tested before classify, because for a user who is no administrator the failed status could
    // otherwise pass as a refusal and lead to a password request.
    if (result.timedOut) return queuesMayHaveChanged({false, false, joinedText(outputs, "\n")});
    const auto [succeeded, refused] =
        classify(result.status, result.output, QuadToneRIPHost::current()->isAdministrator());
    if (!succeeded) return queuesMayHaveChanged({false, refused, joinedText(outputs, "\n")});
  }
  return queuesMayHaveChanged({true, false, joinedText(outputs, "\n")});
}

QuadToneRIPQueueAdmin::RunOutcome QuadToneRIPQueueAdmin::runAsAdministrator(const std::vector<Command>& commands,
                                                                            const std::string& prompt) {
  std::string line;
  for (const Command& command : commands) {
    // With && the shell stops at the first failing command, as run does.
    if (!line.empty()) line += " && ";
    line += command.shellLine();
  }
  line += " 2>&1";
  platform::ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", line};
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.mergeStderr = true;
  // Time for the authentication dialog and every tool of the line.
  request.timeout = 600s;
  platform::AdministratorOutcome outcome;
  try {
    outcome = administratorRunner()->run(request, prompt);
  } catch (const std::exception&) {
    return {false, false, "could not prepare the administrator request"};
  }
  // Cancelling returns no output, which is how callers tell it from a failure, and posts no queue
  // change.
  if (outcome.cancelled) return {false, false, std::nullopt};
  const std::string text = withLineFeeds(platform::trimWhitespaceAndNewlines(
      outcome.standardOutput + (outcome.standardError.empty() ? "" : "\n" + outcome.standardError)));
  if (outcome.notAuthorized || outcome.exitStatus != 0)
    return queuesMayHaveChanged({false, false, text.empty() ? "the command failed" : text});
  // The exit status is 0 here, so classify can still turn the result into a failure only through
  // refusal wording in the text.
  const auto [succeeded, refused] = classify(0, text, true);
  return queuesMayHaveChanged({succeeded, refused, text});
}

}  // namespace app
