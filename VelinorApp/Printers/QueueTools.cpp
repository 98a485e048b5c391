/*
 * Runs command-line tools and answers questions about rights and queue names for the driver
 * setups. run() folds a failed start, a timeout and a normal exit into one RunResult, so callers
 * need not catch what the process layer throws. The administrator group is the only shared state;
 * it sits behind a lock, and isAdministrator() works on a copy of it.
 */
#include "VelinorApp/Printers/QueueTools.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

std::mutex groupLock;
std::string groupName = "lpadmin";

}  // namespace

QueueTools::RunResult QueueTools::run(const fs::path& executable, const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds timeout) {
  platform::ProcessRequest request;
  request.executable = executable;
  request.arguments = arguments;
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.mergeStderr = true;
  request.timeout = timeout;
  platform::ProcessResult result;
  try {
    result = platform::runProcess(request);
  } catch (const std::exception& error) {
    return {-1, "could not run " + executable.string() + ": " + error.what(), false};
  }
  const auto bytes = platform::asBytes(result.standardOutput);
  std::string text = platform::decodeUTF8(bytes).value_or(platform::decodeLatin1(bytes));
  text = platform::trimWhitespaceAndNewlines(text);
  if (result.timedOut) {
    // Whole seconds are cut, not rounded: 1500 ms reads as "1 second."
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    std::string message = executable.filename().string() + " did not finish within " + std::to_string(seconds) +
                          (seconds == 1 ? " second." : " seconds.");
    // What the tool printed before the timeout is kept, with the message on a line of its own.
    return {-1, text.empty() ? message : text + "\n" + message, true};
  }
  return {result.exitStatus, text, false};
}

bool QueueTools::isAdministrator() {
  if (::geteuid() == 0) return true;
  const std::string group = administratorGroup();
  const ::group* entry = ::getgrnam(group.c_str());
  if (!entry) return true;
  // Copied at once, because getgrnam returns static storage that a later group lookup may
  // overwrite.
  const gid_t wanted = entry->gr_gid;
  const ::passwd* user = ::getpwuid(::getuid());
  if (!user) return true;
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  // A negative result means the user has more than 256 groups, which counts as unreadable facts
  // and so as true. On success count holds the real number, and the resize drops the unused zero
  // entries, which would otherwise pass for group 0.
  if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return true;
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

std::vector<std::string> QueueTools::allQueueNames(const std::vector<platform::QueueDevice>& adding) {
  std::set<std::string> names;
  for (const auto& device : adding) names.insert(device.queue);
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends and
  // the names gathered so far are returned.
  for (fs::directory_iterator it(platform::DriverRoots::current().cupsPPDFolder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "Office.ppd" gives "Office"; the length test passes over a file named just ".ppd", which
    // would give an empty queue name.
    if (name.size() > 4 && name.ends_with(".ppd")) names.insert(name.substr(0, name.size() - 4));
  }
  return {names.begin(), names.end()};
}

void QueueTools::setAdministratorGroup(std::string group) {
  std::lock_guard guard(groupLock);
  groupName = std::move(group);
}

std::string QueueTools::administratorGroup() {
  std::lock_guard guard(groupLock);
  return groupName;
}

// Only the first character is tested, so "my-printer" is accepted and "-printer" is refused.
std::optional<std::string> QueueTools::driverToolRefusal(const std::string& queueName) {
  if (!queueName.starts_with("-")) return std::nullopt;
  return "The printer \u201C" + queueName +
         "\u201D has a name that begins with \u201C-\u201D, which the driver's tools would take for an option. "
         "Rename it with the desktop's printer settings, then try again.";
}

}  // namespace app
