/*
 * Starts a program with posix_spawn, collects its output through pipes and reports how it ended.
 * runProcess checks the request, wires up pipes and signal state, spawns, then polls until it is
 * finished with both pipes, and only then waits for the child. The deadline covers both the
 * reading and the waiting; when it passes, the child's process group is killed. Failures up to the
 * spawn throw ProcessError, while a failing exit status or a timeout is reported in the result.
 */
#include "platform/core/Process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Owns both ends of a pipe; -1 marks an end that is closed or was never opened, so closing twice
// does nothing the second time.
class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps these descriptors out of programs that other threads start meanwhile;
    // dup2 gives this child copies without the flag.
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  void closeWrite() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    const auto equals = text.find('=');
    const std::string name(text.substr(0, equals));
    // An overridden variable is dropped rather than listed twice: with LC_ALL=C added, an
    // inherited LC_ALL=fr_FR is skipped and the new entry appended below.
    if (!additions.count(name)) entries.emplace_back(text);
  }
  for (const auto& [name, value] : additions) entries.push_back(name + "=" + value);
  return entries;
}

// The result points into strings, which must stay alive and unchanged until the spawn; the final
// null ends the list as exec requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

ProcessError cannotStart(const std::filesystem::path& executable, int systemError) {
  const char* reason = ::strerrordesc_np(systemError);
  return ProcessError(ProcessError::Kind::cannotStart, executable, systemError,
                      "The program “" + executable.string() + "” could not be started: " +
                          (reason ? reason : "unknown error") + ".");
}

}  // namespace

std::map<std::string, std::string> cLocaleEnvironment() { return {{"LC_ALL", "C"}, {"LANG", "C"}}; }

ProcessResult runProcess(const ProcessRequest& request) {
  if (!request.executable.is_absolute()) {
    throw ProcessError(ProcessError::Kind::notAbsolute, request.executable, EINVAL,
                       "The program “" + request.executable.string() + "” is not named by an absolute path.");
  }
  // A '=' in a name would set a different variable and a NUL would cut the entry short, so both
  // are refused before anything is opened.
  for (const auto& [name, value] : request.environmentAdditions) {
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos ||
        value.find('\0') != std::string::npos)
      throw ProcessError(ProcessError::Kind::cannotStart, request.executable, EINVAL,
                         "The environment variable “" + name + "” cannot be passed to a program.");
  }

  Pipe out;
  Pipe err;
  if (!out.ok() || (!request.mergeStderr && !err.ok())) throw cannotStart(request.executable, errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, request.mergeStderr ? out.writeEnd() : err.writeEnd(), STDERR_FILENO);
  // Descriptors other code opened without close-on-exec (a database, a log)
  // stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals are inherited across exec; an empty mask and default actions for
  // the four signals below let the child be stopped as usual.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (request.timeout) {
    // Its own process group, so a timeout also ends what the child started.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<std::string> argumentStrings;
  argumentStrings.push_back(request.executable.string());
  argumentStrings.insert(argumentStrings.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> environmentStrings = environmentWith(request.environmentAdditions);
  auto argv = pointers(argumentStrings);
  auto envp = pointers(environmentStrings);

  pid_t child = 0;
  // posix_spawn returns the error number itself instead of setting errno.
  const int spawnError =
      ::posix_spawn(&child, request.executable.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawnError != 0) throw cannotStart(request.executable, spawnError);
  // The parent's write ends must go, or read would never report end of file even after the child
  // exits.
  out.closeWrite();
  err.closeWrite();

  ProcessResult result;
  const auto deadline = request.timeout ? std::optional(Clock::now() + *request.timeout) : std::nullopt;
  bool killed = false;
  std::optional<Clock::time_point> drainDeadline;
  char buffer[65536];
  for (;;) {
    // Rebuilt each round from the ends still open; polling both together keeps the child from
    // blocking on one full pipe while the parent waits on the other.
    pollfd fds[2];
    nfds_t count = 0;
    std::string* sinks[2];
    if (out.readEnd() >= 0) {
      fds[count] = {out.readEnd(), POLLIN, 0};
      sinks[count++] = &result.standardOutput;
    }
    if (err.readEnd() >= 0) {
      fds[count] = {err.readEnd(), POLLIN, 0};
      sinks[count++] = &result.standardError;
    }
    if (count == 0) break;
    int wait = -1;
    const auto limit = killed ? drainDeadline : deadline;
    if (limit) {
      wait = static_cast<int>(
          std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(*limit - Clock::now()).count()));
    }
    const int ready = ::poll(fds, count, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 || ready < 0) {
      if (killed) break;  // a descendant outside the group still holds the pipe
      ::kill(-child, SIGKILL);
      killed = true;
      result.timedOut = true;
      // Output already in the pipes is still collected after the kill, but for at most 500 ms
      // more.
      drainDeadline = Clock::now() + std::chrono::milliseconds(500);
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // One read per ready pipe. A hang-up leads here too, because buffered data may remain and
      // only a zero read marks the end.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        if (fds[i].fd == out.readEnd()) out.closeRead();
        else err.closeRead();
      }
    }
  }
  out.closeRead();
  err.closeRead();

  int status = 0;
  for (;;) {
    // With a deadline, WNOHANG returns 0 while the child runs, so the loop can check the time
    // about every 2 ms; without one, or after a kill, a blocking wait is enough.
    const pid_t done = ::waitpid(child, &status, (deadline && !killed) ? WNOHANG : 0);
    if (done == child) break;
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) break;
    // Still running after closing its output.
    if (Clock::now() >= *deadline) {
      ::kill(-child, SIGKILL);
      killed = true;
      result.timedOut = true;
      continue;
    }
    ::usleep(2000);
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.terminationSignal = WTERMSIG(status);
    // Shell convention: a child ended by SIGKILL (9) gives 137.
    result.exitStatus = 128 + result.terminationSignal;
  }
  return result;
}

}  // namespace platform
