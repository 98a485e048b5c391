/*
 * Starts an X server and a window manager as child processes and ties their lives to one object.
 * start finds both programs on PATH, launches the server with a pipe, and reads the display number
 * from it before launching the window manager with that DISPLAY. The order matters because the
 * display name is not known until the server has written it. The destructor stops both processes,
 * and the move constructor hands them over so that one object alone stops them.
 */
#include "tests/support/VirtualDisplay.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  // With <= an empty last entry, which stands for the working folder, is tried too: "/a:" gives
  // turns at 0 and 3, then start becomes 4 and ends the loop.
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Forks and executes; the child keeps only `keep` open besides the standard
// streams, whose output goes nowhere.
pid_t spawn(std::vector<std::string> words, const std::vector<std::string>& environmentAdditions, int keep = -1) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The additions go first because getenv returns the first match, so a DISPLAY given here wins
  // over an inherited one. The strings are all in place before envp points into them, since
  // growing the vector could move them.
  std::vector<std::string> environment(environmentAdditions);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // Everything that allocates is done before the fork; the child makes plain system calls only.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (quiet >= 0) {
      ::dup2(quiet, STDIN_FILENO);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
    }
    // The pipe was opened close-on-exec; clearing the flag in the child leaves the parent's
    // descriptor as it was.
    if (keep >= 0) ::fcntl(keep, F_SETFD, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (quiet >= 0) ::close(quiet);
  return pid;
}

void stop(pid_t pid) {
  // A failed fork or a moved-from object leaves -1 here, and kill with -1 would signal every
  // process it may reach.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Zero means still running. The process has 5 seconds to obey SIGTERM before SIGKILL; both ways
  // it is reaped.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::optional<VirtualDisplay> VirtualDisplay::start(int width, int height, std::string& whyNot) {
  const auto server = onPath("Xvfb");
  const auto windowManager = onPath("openbox");
  if (!server || !windowManager) {
    whyNot = "Xvfb and openbox are needed (scripts/install-deps installs them)";
    return std::nullopt;
  }
  // The server picks a free display itself and writes its number when it
  // accepts connections: tests run side by side.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    whyNot = "no pipe";
    return std::nullopt;
  }
  // From here on an early return destroys display, which stops a server that was already started.
  VirtualDisplay display;
  display.server_ = spawn({server->string(), "-displayfd", std::to_string(ends[1]), "-screen", "0",
                           std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                          {}, ends[1]);
  ::close(ends[1]);
  std::string number;
  pollfd wait{ends[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The number may arrive in pieces, so only the newline proves it complete; "12" alone could be
  // the start of "123".
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (::poll(&wait, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The parent has closed its own write end, so a server that exits early shows up as end of
    // file instead of using up the 20 seconds.
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  if (number.find('\n') == std::string::npos) {
    whyNot = "Xvfb did not start";
    return std::nullopt;
  }
  number.erase(number.find('\n'));
  display.name_ = ":" + number;
  // The window test waits until the window manager frames a window.
  display.windowManager_ = spawn({windowManager->string(), "--sm-disable"}, {"DISPLAY=" + display.name_});
  return display;
}

VirtualDisplay::VirtualDisplay(VirtualDisplay&& other) noexcept
    : name_(std::move(other.name_)), server_(other.server_), windowManager_(other.windowManager_) {
  // Without this the moved-from object's destructor would stop the processes the new owner still
  // uses.
  other.server_ = other.windowManager_ = -1;
}

VirtualDisplay::~VirtualDisplay() {
  // The window manager is a client of the server, so it goes first.
  stop(windowManager_);
  stop(server_);
}

}  // namespace testsupport
