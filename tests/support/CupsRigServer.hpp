#pragma once
// Starts the rig's cupsd on the configuration in a rig folder (root/cupsd.conf
// and root/cups-files.conf, output into log/cupsd-output), in a process group
// of its own with no signals blocked. Shared by the rig and by
// cups_rig_as_user, which starts it as root for a rig of an ordinary user.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The process id, or -1 with the error number in `error`.
inline pid_t spawnCupsd(const std::filesystem::path& folder, int& error) {
  std::string program = "/usr/sbin/cupsd";
  std::string conf = (folder / "root/cupsd.conf").string();
  std::string files = (folder / "root/cups-files.conf").string();
  std::string log = (folder / "log/cupsd-output").string();
  std::vector<char*> argv{program.data(), const_cast<char*>("-f"), const_cast<char*>("-c"), conf.data(),
                          const_cast<char*>("-s"), files.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

}  // namespace testsupport
