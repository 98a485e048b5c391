#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"

#include "platform/core/AdministratorRunner.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace app;
using testsupport::SorvaneDriverTree;
namespace fs = std::filesystem;

namespace {

// Answers as told, or runs the request as it is.
class ScriptedAdministratorRunner : public platform::AdministratorRunner {
 public:
  enum class Answer { run, cancel, notAuthorized, fail };
  Answer answer = Answer::run;
  std::vector<platform::ProcessRequest> requests;
  std::vector<std::string> prompts;

  // The request is recorded before the answer is chosen, so cancelled and failed requests are in
  // the list too. An empty list therefore proves that the code under test gave up before asking
  // for rights.
  platform::AdministratorOutcome run(const platform::ProcessRequest& request, const std::string& prompt) override {
    requests.push_back(request);
    prompts.push_back(prompt);
    platform::AdministratorOutcome outcome;
    switch (answer) {
      case Answer::cancel: outcome.cancelled = true; outcome.exitStatus = 126; break;
      case Answer::notAuthorized: outcome.notAuthorized = true; outcome.exitStatus = 127; break;
      // The carriage return and newline pair is there to show how line endings are changed on the
      // way to the caller.
      case Answer::fail: outcome.exitStatus = 1; outcome.standardOutput = "Error\r\nat line 2"; break;
      case Answer::run: {
        // Runs the request with the rights of the test process itself, so no password is asked
        // for.
        const auto result = platform::runProcess(request);
        outcome.exitStatus = result.exitStatus;
        outcome.standardOutput = result.standardOutput;
        outcome.standardError = result.standardError;
        break;
      }
    }
    return outcome;
  }
};

class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting holds a plain pointer to a member of this fixture, so TearDown has to clear it
    // before the fixture goes away.
    SorvaneRIPInstallation::setAdministratorRunner(&runner);
    // The tree's files belong to whoever runs the tests, so that user has to count as a trusted
    // owner or the tool would be refused.
    SorvaneRIPInstallation::setTrustedOwner(::geteuid());
  }
  void TearDown() override {
    SorvaneRIPInstallation::setAdministratorRunner(nullptr);
    SorvaneRIPInstallation::setTrustedOwner(0);
    SorvaneRIPInstallation::setAdministratorGroup("lpadmin");
  }
  SorvaneDriverTree tree;
  ScriptedAdministratorRunner runner;
};

std::vector<std::string> drivers(const std::vector<SorvaneRIPInstallation::PrinterModel>& models) {
  std::vector<std::string> r;
  for (const auto& m : models) r.push_back(m.driver);
  return r;
}

}  // namespace

TEST_F(InstallationTest, VersionFromXMLOrBinaryPropertyLists) {
  EXPECT_EQ(SorvaneRIPInstallation::versionText(), "2.4.1");
  {
    // While it lives, the inner tree takes the place of the fixture's, so versionText reads its
    // property list without being told a path.
    SorvaneDriverTree binary("3.0.2", SorvaneDriverTree::Plist::binary);
    std::ifstream in(binary.bundle() / "Contents/Info.plist");
    // A binary property list starts with these six letters; checking them makes sure that the XML
    // reader is not what is tested here.
    std::string head(6, '\0');
    in.read(head.data(), 6);
    EXPECT_EQ(head, "bplist");
    EXPECT_EQ(SorvaneRIPInstallation::versionText(), "3.0.2");
  }
  {
    SorvaneDriverTree none("", SorvaneDriverTree::Plist::none);
    EXPECT_EQ(SorvaneRIPInstallation::versionText(), std::nullopt);
    // Well-formed XML, but the top element is an array and has no keys to look a version up by.
    // This and the unreadable bytes below give no version, just like a missing file.
    std::ofstream(none.bundle() / "Contents/Info.plist") << "<plist><array><string>1</string></array></plist>";
    EXPECT_EQ(SorvaneRIPInstallation::versionText(), std::nullopt);
    std::ofstream(none.bundle() / "Contents/Info.plist") << "\xff\xfe garbage";
    EXPECT_EQ(SorvaneRIPInstallation::versionText(), std::nullopt);
  }
}

TEST_F(InstallationTest, PrinterModelsFromTheListOrTheRegistry) {
  EXPECT_EQ(SorvaneRIPInstallation::printerModels(),
            (std::vector<SorvaneRIPInstallation::PrinterModel>{{"escp2-p800", "Epson SureColor P800"},
                                                               {"escp2-p900", "Epson SureColor P900"}}));
  // The first word of a line is the driver and the rest is dropped. The second escp2-4800 is left
  // out, the order of the list is kept, and a driver the registry does not know still appears.
  tree.setPrintersText("\t escp2-4800  x\nescp2-10000\nescp2-4800\nescp2-unknown9\n");
  EXPECT_EQ(drivers(SorvaneRIPInstallation::printerModels()),
            (std::vector<std::string>{"escp2-4800", "escp2-10000", "escp2-unknown9"}));
  // A list with nothing but comments, or with a byte that is not UTF-8, falls back to the
  // registry's 41 printers. In the second case the readable driver name on the line is not used
  // either.
  for (const std::string text : {"# only\n\n   # comments\n", "escp2-p900\xff\n"}) {
    tree.setPrintersText(text);
    const auto models = SorvaneRIPInstallation::printerModels();
    EXPECT_EQ(models.size(), 41u);
    EXPECT_EQ(models.front().name, "Epson Artisan 1430");
  }
}

TEST(SorvaneRIPInstallationText, NamesAndSuggestions) {
  // Names in use are compared without regard to case, and the number appended starts at 2. With
  // SORVANEP800 and SorvaneP800-2 both taken, the next free name is SorvaneP800-3.
  EXPECT_EQ(SorvaneRIPInstallation::suggestedQueueName("escp2-p800", {}), "SorvaneP800");
  EXPECT_EQ(SorvaneRIPInstallation::suggestedQueueName("escp2-p800", {"sorvanep800"}), "SorvaneP800-2");
  EXPECT_EQ(SorvaneRIPInstallation::suggestedQueueName("escp2-p800", {"SORVANEP800", "SorvaneP800-2"}), "SorvaneP800-3");
  EXPECT_EQ(SorvaneRIPInstallation::suggestedQueueName("p900", {}), "SorvaneP900");
  EXPECT_EQ(SorvaneRIPInstallation::suggestedQueueName("", {}), "Sorvane");
  // Only exact driver names known to the registry are replaced; the unknown one, the one in
  // capitals and the bare prefix stay as written.
  EXPECT_EQ(SorvaneRIPInstallation::replacingDriverIDs("escp2-p900 and escp2-r2880, escp2-zz9 ESCP2-P900 escp2-"),
            "Epson SureColor P900 and Epson Stylus Photo R2880, escp2-zz9 ESCP2-P900 escp2-");
  // An unknown driver is shown by its own name, so the text is never blank here, unlike the
  // registry's printerName, which returns an empty string.
  EXPECT_EQ(SorvaneRIPInstallation::modelName("escp2-nothing"), "escp2-nothing");
}

TEST(SorvaneRIPInstallationText, ClassifyingRuns) {
  struct Case {
    int status;
    std::string output;
    bool administrator;
    bool succeeded, needsAdministrator;
  };
  // Status 0 is a success whatever the output says. A failure asks for administrator rights if the
  // user has none, or if the output speaks of missing permission in any letter case. An
  // administrator's "some failure" is thus just a failure.
  for (const Case& c : std::vector<Case>{{0, "permission denied", false, true, false},
                                         {1, "Operation NOT ALLOWED", true, false, true},
                                         {1, "some failure", true, false, false},
                                         {1, "some failure", false, false, true},
                                         {1, "lpadmin: Forbidden", true, false, true}}) {
    const auto outcome = SorvaneRIPInstallation::classifyRun(c.status, c.output, c.administrator);
    EXPECT_EQ(outcome.succeeded, c.succeeded) << c.output;
    EXPECT_EQ(outcome.needsAdministrator, c.needsAdministrator) << c.output;
    EXPECT_EQ(outcome.output, c.output);
  }
  // A run that timed out is a failure more rights would not cure.
  const auto timedOut = SorvaneRIPInstallation::classifyRun({-1, "Forbidden", true}, false);
  EXPECT_FALSE(timedOut.succeeded);
  EXPECT_FALSE(timedOut.needsAdministrator);
}

TEST_F(InstallationTest, ToolsAndPlainRuns) {
  EXPECT_EQ(SorvaneRIPInstallation::toolURL("sorvane-queue"), tree.queueTool());
  // Tools are looked up by bare name; a name with path parts yields nothing.
  EXPECT_EQ(SorvaneRIPInstallation::toolURL("../MacOS/sorvane-queue"), std::nullopt);
  const fs::path script = testsupport::temporaryHome() / "stderr-only";
  // The script shows three things at once: the tool gets the C locale, its error output is
  // captured with the normal output, and the byte 351 (octal), which is not valid UTF-8 here, is
  // read as Latin-1 "é". The final newline is trimmed.
  std::ofstream(script) << "#!/bin/sh\necho \"LC_ALL=$LC_ALL LANG=$LANG\" >&2\nprintf 'caf\\351\\n'\n";
  ::chmod(script.c_str(), 0755);
  const auto run = SorvaneRIPInstallation::run(script, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "LC_ALL=C LANG=C\ncaf\u00e9");
  // A tool that cannot be started gives status -1 and a message in place of output, so callers
  // need no separate error path.
  const auto missing = SorvaneRIPInstallation::run("/no/such/tool", {});
  EXPECT_EQ(missing.status, -1);
  EXPECT_TRUE(missing.output.starts_with("could not run ")) << missing.output;

  tree.setMode(SorvaneDriverTree::Mode::hang);
  const auto hung = SorvaneRIPInstallation::run(tree.queueTool(), {"refresh-ppd", "Q"}, std::chrono::milliseconds(300));
  EXPECT_EQ(hung.status, -1);
  EXPECT_TRUE(hung.timedOut);

  // With the tools gone, every call below answers with the same text, and the empty request list
  // shows that no one was asked for a password in vain.
  tree.removeTools();
  EXPECT_EQ(SorvaneRIPInstallation::toolURL("sorvane-queue"), std::nullopt);
  EXPECT_EQ(SorvaneRIPInstallation::refreshPPD("Q"),
            (SorvaneRIPQueueAdmin::Outcome{false, !SorvaneRIPInstallation::isAdministrator(),
                                           SorvaneRIPInstallation::toolsMissingText}));
  EXPECT_EQ(SorvaneRIPInstallation::installCurves({}, "Q").output, SorvaneRIPInstallation::toolsMissingText);
  EXPECT_EQ(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p"),
            (std::pair<bool, std::string>{false, SorvaneRIPInstallation::toolsMissingText}));
  EXPECT_TRUE(runner.requests.empty());
}

TEST_F(InstallationTest, AdministratorRunsByArgumentVector) {
  // Quotes, a backslash, a command substitution and backticks would all be changed by a shell. The
  // text comes back unaltered both in the tool's output and in its recorded arguments, so no shell
  // takes part.
  const std::string awkward = "it's \"quoted\" \\ back $(rm -rf /) `x`";
  const auto ran = SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", awkward}, "Velinor wants to refresh");
  ASSERT_TRUE(ran);
  EXPECT_TRUE(ran->first);
  EXPECT_EQ(ran->second, "refreshed " + awkward);
  ASSERT_EQ(tree.queueCalls().size(), 1u);
  EXPECT_EQ(tree.queueCalls()[0], (std::vector<std::string>{"refresh-ppd", awkward}));
  EXPECT_EQ(runner.prompts.back(), "Velinor wants to refresh");
  EXPECT_TRUE(runner.requests.back().mergeStderr);
  // A time limit must be set, or a tool that hangs would hold up the caller for good.
  EXPECT_TRUE(runner.requests.back().timeout);

  runner.answer = ScriptedAdministratorRunner::Answer::cancel;
  // No value means that the user cancelled, which callers can tell from a failure: that is a pair
  // of false and a text to show.
  EXPECT_EQ(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p"), std::nullopt);
  runner.answer = ScriptedAdministratorRunner::Answer::notAuthorized;
  // This answer carries no output, so a general text takes its place.
  EXPECT_EQ(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p"),
            (std::pair<bool, std::string>{false, "the command failed"}));
  // Carriage return and newline each become a newline, which is why "Error\r\nat" turns into
  // "Error\n\nat".
  runner.answer = ScriptedAdministratorRunner::Answer::fail;
  EXPECT_EQ(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p"),
            (std::pair<bool, std::string>{false, "Error\n\nat line 2"}));
  runner.answer = ScriptedAdministratorRunner::Answer::run;
  tree.setMode(SorvaneDriverTree::Mode::forbidden);
  EXPECT_EQ(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p"),
            (std::pair<bool, std::string>{false, "sorvane-queue: Forbidden"}));
}

TEST_F(InstallationTest, OnlyATrustedToolRunsAsAdministrator) {
  // A folder others may write lets them swap the tool: nothing runs.
  const fs::path macOS = tree.queueTool().parent_path();
  ::chmod(macOS.c_str(), 0777);
  auto refused = SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->first);
  EXPECT_NE(refused->second.find("may be changed by other users"), std::string::npos) << refused->second;
  ::chmod(macOS.c_str(), 0755);
  ::chmod(tree.queueTool().c_str(), 0757);
  // Here the folder is in order again and the tool itself is writable by others: 0757 has the
  // write bit in its last digit.
  EXPECT_FALSE(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p")->first);
  ::chmod(tree.queueTool().c_str(), 0755);
  // Owned by someone else than root and the trusted owner.
  SorvaneRIPInstallation::setTrustedOwner(::geteuid() + 1);
  // Run as root, the tool would belong to root, who is accepted whatever the trusted owner is, so
  // the refusal can be tested only as another user.
  if (::geteuid() != 0) {
    EXPECT_FALSE(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p")->first);
  }
  SorvaneRIPInstallation::setTrustedOwner(::geteuid());
  // Through a link, the file it resolves to is what counts and what runs.
  const fs::path link = tree.root() / "link-tool";
  fs::create_symlink(tree.queueTool(), link);
  // An empty text means no objection.
  EXPECT_EQ(SorvaneRIPInstallation::unsafeForRoot(link), "");
  // All the refusals above came before the runner was reached; the next call is the first to get
  // there.
  EXPECT_TRUE(runner.requests.empty());
  EXPECT_TRUE(SorvaneRIPInstallation::runAsAdministrator({"refresh-ppd", "Q"}, "p")->first);
  EXPECT_EQ(runner.requests.back().executable, fs::canonical(tree.queueTool()));
}

TEST(SorvaneRIPInstallationText, AdministratorsAreRootOrInThePrintersGroup) {
  // Root is an administrator whatever the group is, so the group is not looked at in that case.
  if (::geteuid() == 0) {
    EXPECT_TRUE(SorvaneRIPInstallation::isAdministrator());
    return;
  }
  SorvaneRIPInstallation::setAdministratorGroup("no-such-group-here");
  EXPECT_TRUE(SorvaneRIPInstallation::isAdministrator());
  // This test does not use the fixture, so no TearDown puts the group back.
  SorvaneRIPInstallation::setAdministratorGroup("lpadmin");
}

TEST_F(InstallationTest, InstallCurvesReadsTheReport) {
  const fs::path folder = testsupport::temporaryHome() / "in";
  fs::create_directories(folder);
  const fs::path good = folder / "Warm.sch", bad = folder / "refuse me.sch";
  std::ofstream(good) << "{}";
  std::ofstream(bad) << "{}";
  // One call takes several files and may succeed in part: installed profiles are listed by name
  // without the extension, refused ones by file name with the reason.
  const auto report = SorvaneRIPInstallation::installCurves({good, bad}, "SorvaneP900");
  EXPECT_EQ(report.installed, std::vector<std::string>{"Warm"});
  EXPECT_EQ(report.refused,
            (std::vector<SorvaneRIPQueueAdmin::Refusal>{{"refuse me.sch", "the driver refused this profile"}}));
  EXPECT_TRUE(report.popupDeferred);  // the run failed after installing one
  EXPECT_TRUE(fs::exists(tree.curves() / "SorvaneP900/Warm.sch"));

  // Even with no files the tool is called, with just the queue's name.
  const auto none = SorvaneRIPInstallation::installCurves({}, "SorvaneP900");
  EXPECT_TRUE(none.installed.empty());
  EXPECT_FALSE(none.popupDeferred);
  EXPECT_EQ(tree.queueCalls().back(), (std::vector<std::string>{"install-curves", "SorvaneP900"}));

  tree.setMode(SorvaneDriverTree::Mode::latin1);
  // The tool's report is in Latin-1 in this mode and still has to yield a readable name.
  EXPECT_EQ(SorvaneRIPInstallation::installCurves({good}, "Q").installed, std::vector<std::string>{"caf\u00e9"});
}

TEST_F(InstallationTest, QueueNamesInUse) {
  // Only B.ppd and a.ppd count as queues: the ending must be ".ppd" in small letters at the very
  // end, with a name before it.
  for (const char* name : {"B.ppd", "a.ppd", "C.PPD", "d.ppd.O", ".ppd"}) std::ofstream(tree.ppdFolder() / name) << "";
  // The names from the folder and from the devices are merged. "a" is in both and appears once,
  // and capitals sort before small letters, so Z comes before a.
  EXPECT_EQ(SorvaneRIPInstallation::allQueueNames({{"a", "usb://x"}, {"Z", "socket://y"}}),
            (std::vector<std::string>{"B", "Z", "a"}));
  // A missing folder is no error; the names passed in are still returned.
  fs::remove_all(tree.ppdFolder());
  EXPECT_EQ(SorvaneRIPInstallation::allQueueNames({{"q", ""}}), std::vector<std::string>{"q"});
}
