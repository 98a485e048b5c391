/*
 * Runs real child processes to check how runProcess passes arguments and environment, collects
 * output, enforces timeouts and reports failures. Programs that ran come back as a result with an
 * exit status, while those that could not be started throw ProcessError. The administrator runner
 * is tested through a script in place of pkexec, which echoes the words it receives. Most cases
 * build their request with the shell helper.
 */
#include "platform/core/Process.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

using namespace std::chrono_literals;

namespace {

// Builds a request that runs the script through sh -c. The last argument, "sh", becomes $0 inside
// the script.
platform::ProcessRequest shell(std::string script) {
  // The test's own scripts; the system never runs a shell line.
  platform::ProcessRequest request;
  request.executable = "/bin/sh";
  request.arguments = {"-c", std::move(script), "sh"};
  return request;
}

}  // namespace

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/printf";
  // printf repeats its format for each further argument, so each comes back in its own brackets,
  // the empty one as []. A shell in between would have expanded $(id) and split at the semicolon.
  request.arguments = {"[%s]", "a b", "$(id)", "'quoted'", ";", ""};
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "[a b][$(id)]['quoted'][;][]");
}

TEST(Process, SeparateOrMergedOutputExitStatusAndEnvironment) {
  // read fails at once when standard input is at its end, so "no-input" shows that the child does
  // not wait for input from the test.
  auto request = shell("echo out; echo err >&2; echo \"$LC_ALL/$LANG\"; read x || echo no-input; exit 3");
  request.environmentAdditions = platform::cLocaleEnvironment();
  auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, "out\nC/C\nno-input\n");
  EXPECT_EQ(result.standardError, "err\n");
  request.mergeStderr = true;
  result = platform::runProcess(request);
  // The merged text keeps the order of writing, with err between out and the locale line.
  EXPECT_EQ(result.standardOutput, "out\nerr\nC/C\nno-input\n");
  EXPECT_EQ(result.standardError, "");
}

TEST(Process, LargeOutputOnBothStreamsIsReadToTheEnd) {
  // More than a pipe holds on each stream, so reading one only would hang.
  auto result = platform::runProcess(shell("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"));
  EXPECT_EQ(result.standardOutput.size(), 300000u);
  EXPECT_EQ(result.standardError.size(), 200000u);
}

TEST(Process, ChildThatOutlivesItsTimeoutIsKilledAndReported) {
  struct Case {
    const char* name;
    const char* script;
  };
  // Holding the pipe open, with a grandchild holding it too, and with output closed.
  for (const Case& c : {Case{"sleeps", "echo started; sleep 30"}, Case{"grandchild", "sleep 30 & sleep 30"},
                        Case{"closed output", "exec >/dev/null 2>&1; sleep 30"}}) {
    SCOPED_TRACE(c.name);
    auto request = shell(c.script);
    request.timeout = 200ms;
    const auto started = std::chrono::steady_clock::now();
    const auto result = platform::runProcess(request);
    // Ten seconds is far above the 200 ms timeout and well below the 30 s sleeps, so it separates
    // killing from waiting. In the grandchild case, killing the shell alone would leave a sleep
    // holding the pipe open, and reading to its end would take the full 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.terminationSignal, SIGKILL);
    // Follows the shell convention for a death by signal: 128 + 9 = 137.
    EXPECT_EQ(result.exitStatus, 128 + SIGKILL);
  }
  auto quick = shell("echo done");
  quick.timeout = 10s;
  const auto result = platform::runProcess(quick);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, "done\n");
}

TEST(Process, ProgramsThatCannotStartAreErrors) {
  platform::ProcessRequest relative;
  // A bare name is refused, not looked up in PATH.
  relative.executable = "sh";
  EXPECT_THROW(platform::runProcess(relative), platform::ProcessError);
  platform::ProcessRequest missing;
  missing.executable = testsupport::temporaryHome() / "no-such-tool";
  try {
    platform::runProcess(missing);
    FAIL();
  } catch (const platform::ProcessError& error) {
    EXPECT_EQ(error.kind(), platform::ProcessError::Kind::cannotStart);
    EXPECT_NE(std::string(error.what()).find("no-such-tool"), std::string::npos);
  }
  auto badName = shell("true");
  // An environment entry is split at its first "=", so "A=B" with value "x" would reach the child
  // as A with value "B=x".
  badName.environmentAdditions = {{"A=B", "x"}};
  EXPECT_THROW(platform::runProcess(badName), platform::ProcessError);
}

TEST(Process, PkexecRunnerPassesAnArgumentVectorAndReadsCancellation) {
  // A stand-in for pkexec that prints its words and exits as told.
  const auto standIn = testsupport::temporaryHome() / "pkexec";
  platform::writeFileAtomically(standIn, std::string_view(
      "#!/bin/sh\nfor w in \"$@\"; do printf '<%s>' \"$w\"; done\nexit ${STAND_IN_STATUS:-0}\n"));
  ::chmod(standIn.c_str(), 0755);
  platform::PkexecAdministratorRunner runner(standIn.string());
  platform::ProcessRequest request;
  request.executable = "/usr/sbin/lpadmin";
  request.arguments = {"-p", "Queue name; rm -rf /"};
  request.environmentAdditions = {{"LC_ALL", "C"}};
  auto outcome = runner.run(request, "Velinor needs to change a printer.");
  EXPECT_FALSE(outcome.cancelled);
  // pkexec does not hand on the caller's environment, so the addition travels as an argument to
  // /usr/bin/env. The queue name stays one word, with its semicolon intact.
  EXPECT_EQ(outcome.standardOutput, "</usr/bin/env><LC_ALL=C></usr/sbin/lpadmin><-p><Queue name; rm -rf />");
  ::setenv("STAND_IN_STATUS", "126", 1);
  // pkexec exits with 126 when the user dismisses the authentication dialog.
  outcome = runner.run(request, "");
  EXPECT_TRUE(outcome.cancelled);
  ::setenv("STAND_IN_STATUS", "127", 1);
  // 127 is its status when authorization was not obtained, which is kept apart from a
  // cancellation.
  EXPECT_TRUE(runner.run(request, "").notAuthorized);
  ::unsetenv("STAND_IN_STATUS");
  // env would read a word that starts with a dash as an option instead of an assignment.
  request.environmentAdditions = {{"-i", "x"}};
  EXPECT_THROW(runner.run(request, ""), platform::ProcessError);
}

TEST(Process, ChildInheritsNoOtherDescriptors) {
  // A descriptor opened without close-on-exec must not reach the child.
  // Numbered high so it cannot coincide with one the child opens itself.
  const int opened = ::open("/dev/null", O_RDONLY);
  // F_DUPFD returns the lowest free descriptor from 200 up and leaves close-on-exec off.
  const int leaked = ::fcntl(opened, F_DUPFD, 200);
  ::close(opened);
  ASSERT_GE(leaked, 200);
  const auto result = platform::runProcess(shell("ls /proc/self/fd"));
  ::close(leaked);
  // ls writes one name per line into a pipe, so the newlines on both sides keep 200 from matching
  // inside a longer number.
  EXPECT_EQ(result.standardOutput.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << result.standardOutput;
}
