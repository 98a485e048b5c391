// Runs a test binary as an ordinary user while the rigs it makes get a cupsd
// started as root, as on a real system: queue PPDs are then 0640 root:lp and
// the user reads them only through the server.
//
//   cups_rig_as_user USER [--reach PATH]... [--each-test] -- PROGRAM [ARGUMENT]...
//
// With --each-test, PROGRAM is a GoogleTest binary and every test it lists
// (with the arguments given) runs in a process of its own, as CTest runs
// them: the application's store and other process-wide state are per test.
//
// Must be started as root (exit 77, "skipped", otherwise). The program runs as
// USER with its own HOME and TMPDIR in a fresh folder; the rigs ask this
// process, through the socket named by VELINOR_RIG_LAUNCHER_FD, to start and
// stop their cupsd and to hand their folders back to USER. Only cupsd is
// started, only with configuration inside that folder.

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CupsRigServer.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* program = "cups_rig_as_user";
uid_t userID = 0;
gid_t groupID = 0;
std::string privateFolder;  // the user's HOME, with a trailing "/"
std::set<pid_t> servers;

[[noreturn]] void fail(const std::string& message, int status = 1) {
  std::cerr << program << ": " << message << "\n";
  std::exit(status);
}

// The first folder on the way to `path` that the current user cannot search,
// or the path itself when every folder can be searched.
std::string firstClosedFolder(const fs::path& path) {
  fs::path walked = path.root_path();
  for (const auto& part : path.relative_path()) {
    if (::access(walked.c_str(), X_OK) != 0) return walked.string();
    walked /= part;
  }
  return path.string();
}

// Run in the child after dropping privileges: every path must be usable as USER.
void checkReach(const std::vector<std::string>& paths, const std::string& user) {
  for (const std::string& path : paths) {
    if (::access(path.c_str(), R_OK) == 0) continue;
    const std::string closed = firstClosedFolder(fs::absolute(path));
    struct stat info {};
    ::stat(closed.c_str(), &info);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    fail(user + " cannot reach " + path + ": " +
         (closed == path ? "it is not readable for others"
                         : "the folder " + closed + " (mode " + mode + ") is closed to others") +
         ". Build and check out in folders every user may search (chmod o+x), e.g. under /work or /srv.");
  }
}

// Inside the private folder, as a real folder owned by the user (no link on the way).
bool isRigFolder(const std::string& path) {
  if (path.size() <= privateFolder.size() || path.compare(0, privateFolder.size(), privateFolder) != 0) return false;
  if (path.find("/../") != std::string::npos || path.ends_with("/..")) return false;
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (error || canonical.string() != path) return false;
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == userID;
}

std::string startServer(const std::string& folder) {
  if (!isRigFolder(folder)) return "error not a rig folder: " + folder;
  int error = 0;
  const pid_t pid = testsupport::spawnCupsd(folder, error);
  if (pid < 0) return std::string("error cupsd cannot be started: ") + std::strerror(error);
  servers.insert(pid);
  return "pid " + std::to_string(pid);
}

void stopServer(pid_t pid) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  servers.erase(pid);
}

std::string handOver(const std::string& folder) {
  if (!isRigFolder(folder)) return "error not a rig folder: " + folder;
  ::nftw(
      folder.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) {
        ::lchown(path, userID, groupID);
        return 0;
      },
      32, FTW_PHYS);
  return "ok";
}

// Runs `command` and waits; its exit status, or 128 + the signal.
int runAndWait(std::vector<std::string> words, std::string* output = nullptr) {
  int pipeEnds[2] = {-1, -1};
  if (output && ::pipe(pipeEnds) != 0) return 127;
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    if (output) {
      ::dup2(pipeEnds[1], STDOUT_FILENO);
      ::close(pipeEnds[0]);
      ::close(pipeEnds[1]);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (output) {
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      output->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every listed test in its own run of the binary; fails when any fails.
int runEachTest(const std::vector<std::string>& command) {
  std::string listing;
  std::vector<std::string> list = command;
  list.push_back("--gtest_list_tests");
  if (runAndWait(list, &listing) != 0) fail("cannot list the tests of " + command[0]);
  std::vector<std::string> tests;
  std::string suite;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (const auto comment = line.find("  #"); comment != std::string::npos) line.erase(comment);
    if (line.empty()) continue;
    if (line[0] != ' ') suite = line;
    else tests.push_back(suite + line.substr(line.find_first_not_of(' ')));
  }
  std::vector<std::string> failed;
  for (const std::string& test : tests) {
    std::vector<std::string> one;
    for (const std::string& word : command)
      if (!word.starts_with("--gtest_filter=")) one.push_back(word);
    one.push_back("--gtest_filter=" + test);
    if (runAndWait(one) != 0) failed.push_back(test);
  }
  std::cout << program << ": " << tests.size() - failed.size() << " of " << tests.size() << " tests passed\n";
  for (const std::string& test : failed) std::cout << "  failed: " << test << "\n";
  return tests.empty() || !failed.empty() ? 1 : 0;
}

std::string answer(const std::string& request) {
  if (request.starts_with("start ")) return startServer(request.substr(6));
  if (request.starts_with("stop ")) {
    const pid_t pid = static_cast<pid_t>(std::atol(request.c_str() + 5));
    if (!servers.contains(pid)) return "error not a rig server";
    stopServer(pid);
    return "ok";
  }
  if (request.starts_with("own ")) return handOver(request.substr(4));
  // What a job printed to a file device: the tests read it, nothing else of the rig.
  if (request.starts_with("own-output ")) {
    const std::string folder = request.substr(11);
    if (!isRigFolder(folder)) return "error not a rig folder: " + folder;
    return handOver(folder + "/out");
  }
  return "error unknown request";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> reach;
  bool eachTest = false;
  int at = 1;
  if (at >= argc) fail("usage: cups_rig_as_user USER [--reach PATH]... [--each-test] -- PROGRAM [ARGUMENT]...", 2);
  const std::string user = argv[at++];
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    if (std::strcmp(argv[at], "--reach") == 0 && at + 1 < argc) reach.push_back(argv[++at]);
    else if (std::strcmp(argv[at], "--each-test") == 0) eachTest = true;
    else fail(std::string("unknown option ") + argv[at], 2);
  }
  if (at + 1 >= argc) fail("no program to run", 2);
  char** command = argv + at + 1;
  if (::geteuid() != 0) {
    std::cout << program << ": not root, so there is no root cupsd to test against; skipped.\n";
    return 77;
  }
  const passwd* account = ::getpwnam(user.c_str());
  if (!account) fail("no user " + user);
  userID = account->pw_uid;
  groupID = account->pw_gid;
  reach.push_back(command[0]);

  std::string folder = (fs::temp_directory_path() / ("velinor-as-" + user + "-XXXXXX")).string();
  if (!::mkdtemp(folder.data())) fail("cannot make a folder for " + user);
  if (::chown(folder.c_str(), userID, groupID) != 0) fail("cannot hand " + folder + " to " + user);
  privateFolder = folder + "/";

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) fail("socketpair failed");
  const pid_t child = ::fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    ::close(pair[0]);
    ::fcntl(pair[1], F_SETFD, 0);
    if (::setgroups(0, nullptr) != 0 || ::setgid(groupID) != 0 || ::setuid(userID) != 0)
      fail("cannot become " + user);
    checkReach(reach, user);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv("USER", user.c_str(), 1);
    ::setenv("LOGNAME", user.c_str(), 1);
    ::setenv("VELINOR_RIG_LAUNCHER_FD", std::to_string(pair[1]).c_str(), 1);
    if (eachTest) std::exit(runEachTest(std::vector<std::string>(command, argv + argc)));
    ::execv(command[0], command);
    fail(std::string("cannot run ") + command[0] + ": " + std::strerror(errno), 127);
  }
  ::close(pair[1]);
  ::signal(SIGPIPE, SIG_IGN);
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::recv(pair[0], buffer, sizeof buffer - 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program has ended
    const std::string reply = answer(std::string(buffer, static_cast<std::size_t>(got)));
    ::send(pair[0], reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  for (pid_t pid : std::set<pid_t>(servers)) stopServer(pid);
  std::error_code error;
  fs::remove_all(folder, error);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::cerr << program << ": " << command[0] << " ended by signal " << WTERMSIG(status) << "\n";
  return 128 + WTERMSIG(status);
}
