#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace app {

namespace {

std::string decodedOutput(const std::string& bytes) {
  if (auto text = platform::decodeUTF8(platform::asBytes(bytes))) return *text;
  return platform::decodeLatin1(platform::asBytes(bytes));
}

struct InstalledHost {
  std::mutex lock;
  std::shared_ptr<QuadToneRIPHost> host;
};

InstalledHost& installedHost() {
  static InstalledHost installed;
  return installed;
}

}  // namespace

ToolOutcome QuadToneRIPHost::run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds timeout) {
  platform::ProcessRequest request;
  request.executable = tool;
  request.arguments = arguments;
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.mergeStderr = true;
  request.timeout = timeout;
  ToolOutcome outcome;
  try {
    const platform::ProcessResult result = platform::runProcess(request);
    outcome.output = platform::trimWhitespaceAndNewlines(decodedOutput(result.standardOutput));
    if (result.timedOut) {
      outcome.timedOut = true;
      const std::string note = tool.filename().string() + " did not finish within " +
                               std::to_string(timeout.count() / 1000) + " seconds";
      outcome.output = outcome.output.empty() ? note : outcome.output + "\n" + note;
      return outcome;
    }
    outcome.status = result.exitStatus;
  } catch (const std::exception& error) {
    outcome.output = "could not run " + tool.string() + ": " + error.what();
  }
  return outcome;
}

bool QuadToneRIPHost::isAdministrator() {
  const uid_t uid = ::getuid();
  if (uid == 0) return true;
  const passwd* account = ::getpwuid(uid);
  if (account == nullptr) return true;
  std::vector<gid_t> groups(256);
  int count = static_cast<int>(groups.size());
  if (::getgrouplist(account->pw_name, account->pw_gid, groups.data(), &count) < 0) return true;
  for (const char* name : {"lpadmin", "sudo", "wheel", "admin"}) {
    const group* entry = ::getgrnam(name);
    if (entry == nullptr) continue;
    if (std::find(groups.begin(), groups.begin() + count, entry->gr_gid) != groups.begin() + count) return true;
  }
  return false;
}

std::optional<std::string> QuadToneRIPHost::printerName(const std::string& driverIdentifier) {
  // Until the printer directory's table is here, the one head the setup
  // window is tested with.
  static const std::map<std::string, std::string> heads{{"escp2-p800", "Epson SureColor P800"}};
  const auto it = heads.find(driverIdentifier);
  if (it == heads.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> QuadToneRIPHost::allQueueNames(
    const std::vector<std::pair<std::string, std::string>>& queueDevices) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& [queue, uri] : queueDevices)
    if (seen.insert(queue).second) names.push_back(queue);
  try {
    for (const auto& entry : platform::listDirectory(platform::DriverRoots::current().cupsPPDFolder)) {
      const std::string name = entry.filename().string();
      if (name.size() <= 4 || !name.ends_with(".ppd")) continue;
      const std::string queue = name.substr(0, name.size() - 4);
      if (seen.insert(queue).second) names.push_back(queue);
    }
  } catch (const std::exception&) {
  }
  return names;
}

std::shared_ptr<QuadToneRIPHost> QuadToneRIPHost::current() {
  static const auto builtIn = std::make_shared<QuadToneRIPHost>();
  auto& installed = installedHost();
  std::lock_guard guard(installed.lock);
  return installed.host ? installed.host : builtIn;
}

void QuadToneRIPHost::setCurrent(std::shared_ptr<QuadToneRIPHost> host) {
  auto& installed = installedHost();
  std::lock_guard guard(installed.lock);
  installed.host = std::move(host);
}

std::optional<std::string> versionWord(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ') ++start;
    std::size_t end = start;
    while (end < text.size() && text[end] != ' ') ++end;
    const std::string_view word = text.substr(start, end - start);
    if (!word.empty() && word.front() >= '0' && word.front() <= '9' && word.find('.') != std::string_view::npos &&
        std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
      return std::string(word);
    start = end;
  }
  return std::nullopt;
}

}  // namespace app
