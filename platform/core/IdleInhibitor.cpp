/*
 * Starts systemd-inhibit around an endless sleep in a process group of its own, and returns a
 * token whose destructor ends that group.
 */
#include "platform/core/IdleInhibitor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace platform {
namespace {

struct Inhibitor {
  pid_t pid = -1;
  ~Inhibitor() {
    // A negative pid signals the whole group, reaching the sleep as well as the tool; waitpid then
    // reaps the child. Without this guard, the default -1 would become a signal to process 1.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

}  // namespace

std::shared_ptr<void> IdleInhibitor::begin(const std::string& reason) {
  const char* tool = "/usr/bin/systemd-inhibit";
  std::error_code error;
  if (!std::filesystem::exists(tool, error) || !std::filesystem::exists("/run/systemd/seats", error)) return nullptr;
  const std::string why = "--why=" + reason;
  // Built before the fork, so the child allocates nothing; `why` must outlive these pointers.
  std::vector<const char*> argv{tool, "--what=idle", "--who=Velinor", why.c_str(), "--mode=block",
                                "/bin/sleep", "infinity", nullptr};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return nullptr;
  // Parent and child both set the group, so it exists whichever runs first.
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come; a changed parent pid
    // reveals that.
    if (::getppid() != parent) ::_exit(0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(tool, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  auto token = std::make_shared<Inhibitor>();
  token->pid = pid;
  return token;
}

}  // namespace platform
