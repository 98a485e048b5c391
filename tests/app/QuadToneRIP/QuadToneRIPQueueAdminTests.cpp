/*
 * Checks how QuadToneRIP queue commands are built, shown, classified and run, first on made-up
 * input and at last against a CUPS rig. A command is an executable with an argument list. It goes
 * either to run, which reports the joined output, or to runAsAdministrator, which turns the whole
 * list into a single shell request. The fake host says whether the user is an administrator, and
 * that decides how an otherwise unexplained failure is read. InstalledFakes is declared before the
 * rig and the tree, so it is destroyed after them and then restores host, runner, tool paths and
 * deadline.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPQueueAdmin.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/QuadToneRIP/QuadToneRIPTestSupport.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace app {
namespace {

using Admin = QuadToneRIPQueueAdmin;
using Command = QuadToneRIPQueueAdmin::Command;
using Strings = std::vector<std::string>;
using Answer = testing::ScriptedAdministratorRunner::Answer;

// A stand-in lpadmin that prints a text and exits with a status.
std::filesystem::path writeTool(const std::string& name, const std::string& output, int status) {
  const auto path = testsupport::temporaryHome() / "tools" / name;
  platform::createDirectories(path.parent_path());
  // The text goes between single quotes as it is, so it must not hold an apostrophe. The execute
  // bit is set after the write because the tests start the script by its path.
  platform::writeFileAtomically(path, "#!/bin/sh\nprintf '%s\\n' '" + output + "'\nexit " + std::to_string(status) + "\n");
  ::chmod(path.string().c_str(), 0755);
  return path;
}

// The list is compared whole, so its order counts: lpadmin makes the queue, mkdir its folder, cp
// brings in one curve per command, and quadcurves runs last, when the files are in place.
TEST(QuadToneRIPQueueAdmin, CreateCommands) {
  testsupport::QuadToneRIPFixtureTree tree;
  // The expected folder comes from the fixture tree's root, so a command builder that used a fixed
  // driver path would fail here.
  const std::string folder = (tree.root() / "quadtone" / "QuadP800").string();
  const auto commands = Admin::createQueueCommands("QuadP800", "/t/QuadP800.ppd.gz", "usb://EPSON/SC-P800",
                                                   "Bob's room", {"/c/a.quad", "/c/b.quad"});
  ASSERT_TRUE(commands);
  // Mode 1777 lets every user write to the folder, while the sticky bit stops them from removing
  // each other's files. The slash after the folder makes cp fail if the folder is missing, where
  // it would otherwise write a file of that name.
  EXPECT_EQ(*commands, (std::vector<Command>{
                           {"/usr/sbin/lpadmin",
                            {"-p", "QuadP800", "-P", "/t/QuadP800.ppd.gz", "-v", "usb://EPSON/SC-P800", "-L",
                             "Bob's room", "-E"}},
                           {"/bin/mkdir", {"-p", "-m", "1777", folder}},
                           {"/bin/cp", {"-f", "/c/a.quad", folder + "/"}},
                           {"/bin/cp", {"-f", "/c/b.quad", folder + "/"}},
                           {(tree.root() / "bin" / "quadcurves").string(), {"QuadP800"}},
                       }));
  // An apostrophe cannot be escaped inside single quotes, so the quoting is closed, an escaped
  // apostrophe added and the quoting opened again: Bob's becomes 'Bob'\''s'.
  EXPECT_EQ((*commands)[0].shellLine(),
            "'/usr/sbin/lpadmin' '-p' 'QuadP800' '-P' '/t/QuadP800.ppd.gz' '-v' 'usb://EPSON/SC-P800' '-L' "
            "'Bob'\\''s room' '-E'");
  // An empty location must drop -L together with its value.
  const auto plain = Admin::createQueueCommands("Q", "/t/p", "usb://x", std::string(), {});
  EXPECT_EQ(plain->front().arguments, (Strings{"-p", "Q", "-P", "/t/p", "-v", "usb://x", "-E"}));
  // Without curves the two cp commands of the list above fall away, and 5 - 2 leaves 3.
  EXPECT_EQ(plain->size(), 3u);
  // Valid queue names that would name the curve root or its parent.
  for (const char* name : {".", "..", ".hidden", ""})
    EXPECT_FALSE(Admin::createQueueCommands(name, "/t/p", "usb://x", std::nullopt, {})) << name;
}

// displayText is for reading and shellLine for running. The first shortens the executable to its
// file name and quotes an argument that is empty or holds a space. It leaves inner quotes
// unescaped, so its result must not be given to a shell.
TEST(QuadToneRIPQueueAdmin, DisplayText) {
  EXPECT_EQ((Command{"/usr/sbin/lpadmin", {"-p", "Q", "-L", "", "-v", "socket://a b"}}).displayText(),
            "lpadmin -p Q -L \"\" -v \"socket://a b\"");
  EXPECT_EQ((Command{"/bin/cp", {"say \"hi\""}}).displayText(), "cp \"say \"hi\"\"");
  // An empty argument has to stay visible as '' or the shell would drop it and move the later
  // arguments up.
  EXPECT_EQ((Command{"/bin/x", {""}}).shellLine(), "'/bin/x' ''");
}

// The wording of a refusal outranks the exit status: "cp: Permission Denied" with status 0 is
// still refused and not succeeded. Without such wording, a failure counts as refused when the user
// is no administrator, since missing rights may be the cause.
TEST(QuadToneRIPQueueAdmin, Classify) {
  struct Case {
    int status;
    std::string output;
    bool administrator;
    bool succeeded;
    bool refused;
  };
  // Upper and lower case are mixed on purpose, because the match must ignore case. The two "no
  // such queue" rows differ in the administrator flag alone, and so does their verdict.
  const std::vector<Case> cases{
      {1, "lpadmin: FORBIDDEN", true, false, true},     {0, "cp: Permission Denied", true, false, true},
      {1, "Unauthorized", true, false, true},           {1, "you are not allowed", true, false, true},
      {1, "lpadmin: Not Authorized", true, false, true},
      {1, "no such queue", false, false, true},         {1, "no such queue", true, false, false},
      {0, "", false, true, false},                      {-1, "could not run /x: missing", true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Admin::classify(c.status, c.output, c.administrator), std::make_pair(c.succeeded, c.refused))
        << c.output;
}

// The host starts out as no administrator. The three small scripts cover a refusal told in words,
// a failure without such words, and a refusal whose exit status is 0.
TEST(QuadToneRIPQueueAdmin, RunStopsAtTheFirstFailure) {
  testing::InstalledFakes fakes;
  testsupport::QuadToneRIPFixtureTree tree;
  const Command quadcurves = Admin::quadcurvesCommand("QuadP800");
  const Command forbidden{writeTool("lpadmin", "lpadmin: Forbidden", 1).string(), {"-x", "Q"}};
  const Command failing{writeTool("failing", "no such thing", 1).string(), {}};
  const Command denied{writeTool("denied", "cp: permission denied", 0).string(), {}};

  // The blanks and the newline around this answer must be gone from the result: each command's
  // output is trimmed first, then the outputs are joined with one newline.
  tree.answer("quadcurves", "    Curve Warm_1\n");
  const auto ok = Admin::run({quadcurves, quadcurves});
  EXPECT_TRUE(ok.succeeded);
  EXPECT_EQ(ok.output, "Curve Warm_1\nCurve Warm_1");
  EXPECT_EQ(tree.calls("quadcurves"), (std::vector<Strings>{{"QuadP800"}, {"QuadP800"}}));
  // An empty list gives an empty text, not a missing one; a missing output would compare unequal
  // to "".
  EXPECT_EQ(Admin::run({}).output, "");

  const auto refused = Admin::run({forbidden, quadcurves});
  EXPECT_FALSE(refused.succeeded);
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.output, "lpadmin: Forbidden");
  // Still the two calls of the first run, which shows that the command after the refused one was
  // not started.
  EXPECT_EQ(tree.calls("quadcurves").size(), 2u);

  // The failing script says nothing about rights, so the same result is refused or not by the
  // host's answer alone.
  fakes.host->administrator = false;
  EXPECT_TRUE(Admin::run({failing}).refused);
  fakes.host->administrator = true;
  EXPECT_FALSE(Admin::run({failing}).refused);
  EXPECT_TRUE(Admin::run({denied}).refused);

  // A tool that cannot be started becomes a failed outcome with a text, so callers of run need not
  // catch an exception for it.
  const auto missing = Admin::run({{"/nonexistent/quadcurves", {"Q"}}});
  EXPECT_FALSE(missing.succeeded);
  EXPECT_TRUE(missing.output->starts_with("could not run /nonexistent/quadcurves: ")) << *missing.output;
}

// By the rule of classify, a failure of a user who is no administrator would be a refusal. A
// timeout must not be, since asking for rights would not make a hanging tool finish.
TEST(QuadToneRIPQueueAdmin, AToolPastItsDeadlineFailsWithoutARefusal) {
  testing::InstalledFakes fakes;
  testsupport::QuadToneRIPFixtureTree tree;
  fakes.host->administrator = false;
  Admin::setDeadlineOverride(std::chrono::milliseconds(300));
  tree.hang("quadcurves");
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = Admin::run({Admin::quadcurvesCommand("Q")});
  // The bound is far above the 300 ms deadline, to allow for a slow machine, yet low enough to
  // show that run did not wait for the hanging tool.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_FALSE(outcome.refused);
  EXPECT_NE(outcome.output->find("did not finish"), std::string::npos);
}

TEST(QuadToneRIPQueueAdmin, AdministratorLineReachesTheShellWhole) {
  testing::InstalledFakes fakes;
  testsupport::QuadToneRIPFixtureTree tree;
  // These hold quotes, a backslash, a command substitution, an empty argument and a shell
  // operator. Each must reach the tool as one unchanged argument, although the line passes through
  // a real shell.
  const Strings awkward{"Bob's \"room\"", "back\\slash", "$(touch nope)", "", "a && b"};
  const Command quadcurves{(tree.root() / "bin" / "quadcurves").string(), awkward};
  const auto outcome = Admin::runAsAdministrator({quadcurves, Admin::quadcurvesCommand("QuadP800")},
                                                 "Velinor needs an administrator to \"add\" a printer.");
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(tree.calls("quadcurves"), (std::vector<Strings>{awkward, {"QuadP800"}}));
  EXPECT_FALSE(std::filesystem::exists(testsupport::temporaryHome() / "nope"));
  // Two commands make one request, so the user is asked once. Joining them with && keeps the rule
  // that a failure stops the rest.
  ASSERT_EQ(fakes.runner->requests.size(), 1u);
  const auto& request = fakes.runner->requests[0];
  EXPECT_EQ(request.executable, "/bin/sh");
  ASSERT_EQ(request.arguments.size(), 2u);
  EXPECT_EQ(request.arguments[0], "-c");
  EXPECT_EQ(request.arguments[1], quadcurves.shellLine() + " && " + Admin::quadcurvesCommand("QuadP800").shellLine() +
                                      " 2>&1");
  EXPECT_EQ(fakes.runner->prompts[0], "Velinor needs an administrator to \"add\" a printer.");
}

// The fake host says the user is no administrator, yet none of the failures in the table counts as
// refused, because the rights have already been asked for.
TEST(QuadToneRIPQueueAdmin, AdministratorOutcomes) {
  testing::InstalledFakes fakes;
  testsupport::QuadToneRIPFixtureTree tree;
  const std::vector<Command> commands{Admin::quadcurvesCommand("QuadP800")};
  struct Case {
    Answer answer;
    std::string text;
    bool succeeded;
    bool refused;
    std::optional<std::string> output;
  };
  // A cancelled request has no output at all, which sets it apart from a failure, where an empty
  // text is replaced by a general one. The carriage return turns into a newline of its own, so
  // "\r\n" comes back as two newlines.
  const std::vector<Case> cases{
      {Answer::cancelled, "", false, false, std::nullopt},
      {Answer::notAuthorized, "Error executing command as another user: Not authorized", false, false,
       "Error executing command as another user: Not authorized"},
      {Answer::notAuthorized, "", false, false, "the command failed"},
      {Answer::exitOne, "", false, false, "the command failed"},
      {Answer::exitOne, "line one\r\nline two", false, false, "line one\n\nline two"},
      {Answer::cannotStart, "", false, false, "could not prepare the administrator request"},
  };
  for (const Case& c : cases) {
    fakes.runner->answer = c.answer;
    fakes.runner->text = c.text;
    const auto outcome = Admin::runAsAdministrator(commands, "why");
    EXPECT_EQ(outcome.succeeded, c.succeeded) << c.text;
    EXPECT_EQ(outcome.refused, c.refused) << c.text;
    EXPECT_EQ(outcome.output, c.output) << c.text;
  }
  // Everything ran, but a tool said it was refused.
  fakes.runner->answer = Answer::run;
  tree.answer("quadcurves", "quadcurves: Forbidden");
  const auto refused = Admin::runAsAdministrator(commands, "why");
  EXPECT_FALSE(refused.succeeded);
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.output, "quadcurves: Forbidden");
}

TEST(QuadToneRIPQueueAdmin, CreatesAndRemovesARealQueue) {
  testing::InstalledFakes fakes;
  testsupport::CupsRig rig;
  testsupport::QuadToneRIPFixtureTree tree;
  // The current roots are copied and one folder is changed, so the rest stay as they are. The PPD
  // folder must be the one of the rig's server, where the new queue's PPD is looked up.
  platform::DriverRoots roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  fakes.host->administrator = true;

  const auto curves = QuadToneRIPInstallation::installerScripts(tree.resourceFolder()).front().curveFiles();
  // The location carries an apostrophe, double quotes and a backslash, and lpstat must give it
  // back unchanged further down.
  const auto commands = Admin::createQueueCommands(
      "QuadP800-DN", QuadToneRIPDriver::templatePath("P800").string(),
      "file://" + (rig.outputFolder() / "QuadP800-DN.out").string(), "Bob's \"dark\" room \\ 2", curves);
  ASSERT_TRUE(commands);
  const auto outcome = Admin::run(*commands);
  ASSERT_TRUE(outcome.succeeded) << outcome.output.value_or("") << rig.errorLog();

  const auto queues = QuadToneRIPInstallation::queues();
  ASSERT_EQ(queues.size(), 1u);
  EXPECT_EQ(queues[0].name, "QuadP800-DN");
  EXPECT_EQ(queues[0].inks, (Strings{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"}));
  EXPECT_EQ(queues[0].version, "3.1.2");
  EXPECT_NE(rig.tool("/usr/bin/lpstat", {"-l", "-p", "QuadP800-DN"}).find("Bob's \"dark\" room \\ 2"), std::string::npos);

  struct stat info {};
  ASSERT_EQ(::stat(tree.curveFolder("QuadP800-DN").c_str(), &info), 0);
  // The mask cuts off the file type bits and keeps the permissions with the sticky bit. mkdir -m
  // sets the mode as given, so the umask takes nothing from it.
  EXPECT_EQ(info.st_mode & 07777, 01777u);
  EXPECT_EQ(QuadToneRIPInstallation::curves(queues[0]).size(), 2u);
  EXPECT_EQ(tree.calls("quadcurves"), (std::vector<Strings>{{"QuadP800-DN"}}));

  ASSERT_TRUE(Admin::run({Admin::removeQueueCommand("QuadP800-DN")}).succeeded);
  EXPECT_TRUE(QuadToneRIPInstallation::queues().empty());
}

}  // namespace
}  // namespace app
