/*
 * Starts copies of the running test binary, or other programs, as real processes and collects
 * their exit status and output. A parent passes a child's name on the command line; the child's
 * main looks it up among the functions registered before main and runs it in place of the tests.
 * For children that must act together, the parent holds the writing end of a FIFO, counts the
 * ready files the children leave in a shared folder, and closes its end to release them.
 * Background programs are forked directly and polled, and their end status is kept once it has
 * been collected.
 */
#include "tests/support/ChildProcesses.hpp"

#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

const char* const childFlag = "--velinor-child=";
const char* const barrierVariable = "VELINOR_CHILD_BARRIER";

// A static inside the function is built on first use. Registrations run while other source files
// initialise their globals, in no fixed order, so a plain global map might not exist yet.
std::map<std::string, ChildBody>& children() {
  static std::map<std::string, ChildBody> registered;
  return registered;
}

// A child that cannot take part in the barrier would run on its own, and a
// test of things done at one moment would pass without them: it ends at once.
[[noreturn]] void barrierFailed(const char* what, const fs::path& path) {
  std::fprintf(stderr, "the barrier's %s %s cannot be opened: %s\n", what, path.c_str(), std::strerror(errno));
  std::_Exit(125);
}

// Opens the barrier's FIFO, says so, and blocks until the parent closes its end.
void waitAtBarrier(const fs::path& folder) {
  const fs::path go = folder / "go";
  // A blocking open would wait for a writer, and for ever if the parent had already closed its
  // end. Opening without blocking returns at once; the flag is then cleared so that read() does
  // wait.
  const int fd = ::open(go.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) barrierFailed("FIFO", go);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Written only after the FIFO is open, so a child counted as ready has nothing left to do but
  // read. The process id keeps the names of the children apart.
  const fs::path readyFile = folder / ("ready-" + std::to_string(::getpid()));
  const int ready = ::open(readyFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (ready < 0) barrierFailed("ready file", readyFile);
  ::close(ready);
  char byte;
  while (true) {
    const auto n = ::read(fd, &byte, 1);
    // Nothing is ever written to the FIFO: read() returns 0 once the last writing end is closed. A
    // signal that interrupts the read is no release, so the loop goes on.
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fd);
}

std::size_t readyCount(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  // With an error code, a folder that cannot be opened gives an empty range and so a count of 0
  // instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, error))
    count += entry.path().filename().string().starts_with("ready-");
  return count;
}

platform::ProcessRequest childRequest(const std::string& name, const ChildOptions& options) {
  // Resolved here, in the test process, because a launcher that was handed the /proc path would
  // find itself behind it.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  platform::ProcessRequest request;
  std::vector<std::string> words = options.launcher;
  words.push_back(self.string());
  words.push_back(childFlag + name);
  // The first word is the launcher when there is one and the test binary otherwise; the remaining
  // words follow as arguments in the same order.
  request.executable = words.front();
  request.arguments.assign(words.begin() + 1, words.end());
  request.environmentAdditions = options.environment;
  request.mergeStderr = true;
  // Longer than the 60 seconds the parent may hold the barrier, so a child kept waiting there
  // still has time to run.
  request.timeout = std::chrono::seconds(120);
  return request;
}

ChildRun runOne(const platform::ProcessRequest& request) {
  ChildRun run;
  try {
    const auto result = platform::runProcess(request);
    run.exitStatus = result.exitStatus;
    run.output = result.standardOutput;
  } catch (const std::exception& error) {
    // This also runs on plain threads, where an escaping exception would end the whole test
    // program. The failure becomes the output instead, and the exit status stays at -1.
    run.output = std::string("the child could not be started: ") + error.what();
  }
  return run;
}

}  // namespace

bool registerChild(const char* name, ChildBody body) {
  // A second registration under the same name replaces the first.
  children()[name] = body;
  return true;
}

std::optional<int> runChildIfAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (!word.starts_with(childFlag)) continue;
    const auto found = children().find(word.substr(std::strlen(childFlag)));
    // An unknown name must not return an empty result, because main would then run the whole test
    // suite inside the child.
    if (found == children().end()) return 3;
    if (const char* barrier = std::getenv(barrierVariable)) waitAtBarrier(barrier);
    return found->second();
  }
  return std::nullopt;
}

std::vector<ChildRun> runChildrenTogether(const std::string& name, std::size_t count, const ChildOptions& options) {
  const fs::path folder = temporaryHome() / ("barrier-" + name + "-" + std::to_string(count));
  // Ready files left by an earlier call with the same name and count would be counted as children
  // and open the barrier too soon.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path go = folder / "go";
  if (::mkfifo(go.c_str(), 0600) != 0)
    throw std::runtime_error("the barrier " + go.string() + " cannot be made: " + std::strerror(errno));
  // Read-write, so opening never waits; close-on-exec, so only this process
  // holds the writing end and the children see its end when it closes.
  const int fd = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the barrier " + go.string() + " cannot be opened: " + std::strerror(errno));

  ChildOptions withBarrier = options;
  withBarrier.environment[barrierVariable] = folder.string();
  const auto request = childRequest(name, withBarrier);
  // Sized before any thread starts: each thread keeps a reference to its element, which growing
  // the vector would invalidate.
  std::vector<ChildRun> runs(count);
  std::atomic<std::size_t> ended{0};
  std::vector<std::thread> threads;
  for (auto& run : runs)
    threads.emplace_back([&run, &request, &ended] {
      run = runOne(request);
      ++ended;
    });
  // Every child ready, or one ended before it got there (it could not start).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A child that ended early can never become ready, so one is enough to stop waiting; the
  // deadline covers children that hang before the barrier.
  while (readyCount(folder) < count && ended == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Has to come before the joins: the threads wait for children that are themselves blocked until
  // this end closes.
  if (fd >= 0) ::close(fd);
  for (auto& thread : threads) thread.join();
  return runs;
}

ChildOptions asOrdinaryUser() {
  ChildOptions options;
  options.environment = {{"TMPDIR", "/tmp"}};
  // Without root the launcher stays empty and the child keeps the current user. The final -- ends
  // setpriv's own options, so what follows is taken as the command.
  if (::geteuid() == 0) options.launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  return options;
}

ChildRun runChild(const std::string& name, const ChildOptions& options) {
  return runOne(childRequest(name, options));
}

bool ranInAProcessOfItsOwn() { return ranInAProcessOfItsOwn({}); }

bool ranInAProcessOfItsOwn(const std::map<std::string, std::string>& environment) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return false;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const char* const ownVariable = "VELINOR_OWN_PROCESS";
  // The variable is compared with this test's name and not just checked for presence, so a value
  // left for another test does not stop this one from getting its own process.
  if (const char* own = std::getenv(ownVariable); own && name == own) return false;
  platform::ProcessRequest request;
  request.executable = fs::read_symlink("/proc/self/exe");
  request.arguments = {"--gtest_filter=" + name};
  request.environmentAdditions = environment;
  // Set after the caller's variables so they cannot replace it; without the marker the child would
  // start a further child, and so on without end.
  request.environmentAdditions[ownVariable] = name;
  request.mergeStderr = true;
  request.timeout = std::chrono::minutes(10);
  const ChildRun run = runOne(request);
  // A failed child is recorded without leaving the function, so the caller still gets true and
  // does not run the test a second time here.
  if (run.exitStatus != 0) ADD_FAILURE() << name << " in a process of its own ended with " << run.exitStatus << ":\n" << run.output;
  return true;
}

StartedProcess::StartedProcess(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::map<std::string, std::string>& environment, const std::string& outputFile)
    : outputFile_(outputFile) {
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string word = *entry;
    const auto equals = word.find('=');
    // Splits at the first equals sign, so A=b=c keeps the value b=c.
    if (equals != std::string::npos) variables[word.substr(0, equals)] = word.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) variables[name] = value;
  std::vector<std::string> settings;
  for (const auto& [name, value] : variables) settings.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  // These pointers refer to the strings' own storage, so words and settings must not change until
  // execve has used them.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || in < 0) throw std::runtime_error("cannot open " + outputFile + " or /dev/null");
  pid_ = ::fork();
  // Everything that allocates is done before the fork, since a child forked from a program with
  // several threads may safely make only simple system calls. dup2 leaves its copies open across
  // execve, while the original descriptors close. execve does not search PATH, so the executable
  // has to be a path.
  if (pid_ == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _Exit skips the exit handlers and buffered output copied
    // from the parent, which would otherwise run or appear twice.
    std::_Exit(127);
  }
  ::close(out);
  ::close(in);
  if (pid_ < 0) throw std::runtime_error(std::string("cannot start ") + executable + ": " + std::strerror(errno));
}

StartedProcess::~StartedProcess() {
  // Asking running() first collects a process that has already ended; otherwise stop() kills it
  // and waits for it, so no zombie is left behind.
  if (pid_ > 0 && running()) stop(SIGKILL, std::chrono::seconds(10));
}

bool StartedProcess::running() { return !wait(std::chrono::milliseconds(0)); }

std::optional<int> StartedProcess::wait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // waitpid reports an end only once, so the status is kept and later calls answer from it.
  while (!status_) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    // An end by signal 9 gives 137. The time is checked only after waitpid, so a bound of 0 still
    // makes one full check.
    if (ended == pid_) status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    else if (ended < 0) status_ = -1;
    else if (std::chrono::steady_clock::now() >= deadline) break;
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::optional<int> StartedProcess::stop(int signal, std::chrono::milliseconds bound) {
  // No signal is sent once the end has been collected, because the system may have given the
  // process id to another program.
  if (!running()) return status_;
  ::kill(pid_, signal);
  // A program that ignores the signal is not killed here; the caller sees an empty result and
  // decides.
  return wait(bound);
}

std::string StartedProcess::output() const {
  // Read afresh on each call, so a program that is still running shows what it has written so far;
  // a missing file gives an empty string.
  std::ifstream file(outputFile_);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

ChildHome::ChildHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velinor-child-XXXXXX";
  // mkdtemp fills in the X characters in place. On failure path_ stays empty, the environment is
  // left as it was and the destructor removes nothing.
  if (!::mkdtemp(pattern.data())) return;
  path_ = pattern;
  ::setenv("HOME", path_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (path_ + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (path_ + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (path_ + "/.cache").c_str(), 1);
}

ChildHome::~ChildHome() {
  // The error code keeps remove_all from throwing out of the destructor. The variables are not
  // restored, which suits a process that ends soon after.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

}  // namespace testsupport
