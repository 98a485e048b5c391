/*
 * Forwards the host's questions to the printer directory code and keeps the one host object that
 * callers share. Callers fetch it with current() and call its virtual methods; setCurrent() swaps
 * in another. The slot for the swapped-in host is guarded by a mutex, while the built-in host is
 * made once and stays.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"

#include "VelinorApp/Printers/QueueTools.hpp"
#include "VelinorApp/Printers/SorvaneHeadRegistry.hpp"
#include "platform/print/CupsTools.hpp"

#include <algorithm>
#include <mutex>

namespace app {

namespace {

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
  const auto result = QueueTools::run(tool, arguments, timeout);
  return {result.status, result.output, result.timedOut};
}

bool QuadToneRIPHost::isAdministrator() { return QueueTools::isAdministrator(); }

std::optional<std::string> QuadToneRIPHost::printerName(const std::string& driverIdentifier) {
  std::string name = SorvaneHeadRegistry::printerName(driverIdentifier);
  // The table answers an unknown identifier with an empty name; turning that into no value lets
  // displayName() fall back to its own wording.
  if (name.empty()) return std::nullopt;
  return name;
}

std::vector<std::string> QuadToneRIPHost::allQueueNames(
    const std::vector<std::pair<std::string, std::string>>& queueDevices) {
  std::vector<platform::QueueDevice> devices;
  for (const auto& [queue, uri] : queueDevices) devices.push_back({queue, uri});
  return QueueTools::allQueueNames(devices);
}

std::shared_ptr<QuadToneRIPHost> QuadToneRIPHost::current() {
  static const auto builtIn = std::make_shared<QuadToneRIPHost>();
  auto& installed = installedHost();
  std::lock_guard guard(installed.lock);
  // The shared pointer is copied while the lock is held, so the caller's host outlives a
  // setCurrent() that follows.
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
    // In "Epson P800 2.7.1" the word "P800" fails on its first letter and "2.7.1" is returned. A
    // plain "2" is passed over for want of a dot.
    if (!word.empty() && word.front() >= '0' && word.front() <= '9' && word.find('.') != std::string_view::npos &&
        std::all_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
      return std::string(word);
    start = end;
  }
  return std::nullopt;
}

}  // namespace app
