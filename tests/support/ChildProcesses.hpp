#pragma once
// Tests that need several real processes re-run their own test binary as
// children. A child is a named function registered with VELINOR_TEST_CHILD;
// the test mains run it instead of the tests when the binary is started with
// "--velinor-child=NAME". Children print what they saw; the parent test
// asserts on it.
//
// Children started together wait on one barrier: each opens a FIFO, says it
// is ready and blocks reading it; once every child is ready the parent closes
// its end and all of them go at the same moment.

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using ChildBody = int (*)();

bool registerChild(const char* name, ChildBody body);

// Called first by the test mains: the child's exit status when the arguments
// ask for a child, none otherwise.
std::optional<int> runChildIfAsked(int argc, char** argv);

struct ChildRun {
  int exitStatus = -1;
  std::string output;  // standard output and error, interleaved
};

struct ChildOptions {
  std::map<std::string, std::string> environment;
  // Words put before the test binary (for example setpriv and its options).
  std::vector<std::string> launcher;
};

// Runs the child as an ordinary user (nobody) when the tests run as root,
// since root reads and writes any file; TMPDIR is /tmp, for its ChildHome.
ChildOptions asOrdinaryUser();

// Starts `count` children running `name`, lets them go together once all are
// ready, and returns what each printed and how it ended.
std::vector<ChildRun> runChildrenTogether(const std::string& name, std::size_t count, const ChildOptions& options = {});

// One child, without a barrier.
ChildRun runChild(const std::string& name, const ChildOptions& options = {});

// Runs the current test again, alone, in a child process of the test binary
// and reports the child's failures as this test's; for a test that an
// earlier test of the same process would break through state kept for the
// process's life. True when it did so: the caller then skips its own run.
// Inside that child it returns false and the test runs there.
bool ranInAProcessOfItsOwn();
// The same, with these variables set (or replaced) in the child.
bool ranInAProcessOfItsOwn(const std::map<std::string, std::string>& environment);

// A program started in the background (a launch of the application), its
// standard output and error in one file; killed when it goes, if it still runs.
class StartedProcess {
 public:
  StartedProcess(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& outputFile);
  ~StartedProcess();
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;

  int pid() const { return pid_; }
  bool running();
  // Sends the signal and waits up to `bound` for the end: the exit status
  // (128 + the signal when one ended it), none when it still runs.
  std::optional<int> stop(int signal, std::chrono::milliseconds bound);
  // Waits up to `bound` for it to end by itself.
  std::optional<int> wait(std::chrono::milliseconds bound);
  std::string output() const;

 private:
  int pid_ = -1;
  std::optional<int> status_;
  std::string outputFile_;
};

// For a child that runs as another user: a fresh HOME of its own under
// TMPDIR with the XDG folders below it, removed when it goes.
class ChildHome {
 public:
  ChildHome();
  ~ChildHome();
  ChildHome(const ChildHome&) = delete;
  ChildHome& operator=(const ChildHome&) = delete;

 private:
  std::string path_;
};

}  // namespace testsupport

#define VELINOR_TEST_CHILD(name)                                                             \
  static int velinorTestChild_##name();                                                      \
  [[maybe_unused]] static const bool velinorTestChildRegistered_##name =                     \
      ::testsupport::registerChild(#name, &velinorTestChild_##name);                         \
  static int velinorTestChild_##name()
