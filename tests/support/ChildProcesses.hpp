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
