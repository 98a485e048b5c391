#include "VelinorApp/Diagnostics/XdgEmailComposer.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace app {
namespace {

// Starts the program in a session of its own with standard input from
// /dev/null and returns once it runs (or failed to start). A thread watches
// it: an exit with a failure within the watch is handed to `failed` on the
// main queue; it is reaped whenever it ends, so no zombie is left.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   std::function<void(int)> failed) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaultSignals;
  sigemptyset(&defaultSignals);
  sigaddset(&defaultSignals, SIGPIPE);
  sigaddset(&defaultSignals, SIGTERM);
  sigaddset(&defaultSignals, SIGINT);
  sigaddset(&defaultSignals, SIGCHLD);
  ::posix_spawnattr_setsigmask(&attributes, &noSignals);
  ::posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (failure != 0) return false;
  try {
    std::thread([pid, failed = std::move(failed)] {
      const auto deadline = std::chrono::steady_clock::now() + MailComposer::failureWatch;
      while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return;
        if (done == pid) {
          // Ended by a signal is not a refusal: a mail program closed that way had shown the message.
          if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && failed)
            platform::mainQueue().async([failed, code = WEXITSTATUS(status)] { failed(code); });
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::exception&) {
    // Without a thread the child is reaped by init once this process ends.
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> XdgEmailComposer::findProgram(const std::string& name) {
  const char* variable = std::getenv("PATH");
  const std::string path = variable ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::filesystem::path folder = path.substr(start, end - start);
    start = end + 1;
    // A relative entry would make the current folder choose the program.
    if (!folder.is_absolute()) continue;
    const std::filesystem::path candidate = folder / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

bool XdgEmailComposer::canPerform(const MailMessage&) {
  if (!findProgram("xdg-email")) return false;
  const auto mime = findProgram("xdg-mime");
  if (!mime) return false;
  try {
    platform::ProcessRequest request;
    request.executable = *mime;
    request.arguments = {"query", "default", "x-scheme-handler/mailto"};
    request.timeout = std::chrono::seconds(10);
    const auto result = platform::runProcess(request);
    return result.exitStatus == 0 && !result.timedOut &&
           !platform::trimWhitespaceAndNewlines(result.standardOutput).empty();
  } catch (const std::exception&) {
    return false;
  }
}

bool XdgEmailComposer::perform(const MailMessage& message, std::function<void(int)> failed) {
  const auto email = findProgram("xdg-email");
  if (!email) return false;
  std::vector<std::string> arguments{"--subject", message.subject, "--body", message.body,
                                     "--attach", message.attachment.string()};
  arguments.insert(arguments.end(), message.recipients.begin(), message.recipients.end());
  return startDetached(*email, arguments, std::move(failed));
}

}  // namespace app
