/*
 * Checks how a quadinstall run is prepared, carried out and reported. Printer names are split into
 * QuadToneRIP ones and others, the tool runs under a time limit, and judge turns the finished run
 * into alerts and a list of installed curve names. Only the process test needs the fixture tree,
 * whose quadinstall answers with set text and records its arguments; the judging tests fill in a
 * Run by hand.
 */
#include "VelinorApp/QuadToneRIP/InkDescriptorInstaller.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Installer = InkDescriptorInstaller;
using Strings = std::vector<std::string>;

TEST(InkDescriptorInstaller, PrintersAndQueueNames) {
  Installer model;
  // The prefix counts with a small first letter too, so quadP900 is taken as a QuadToneRIP
  // printer. The first such printer becomes the selection, and a reload that finds none clears it.
  model.loadPrinters({"EpsonP800", "QuadP800", "quadP900"});
  EXPECT_EQ(model.quadPrinterNames, (Strings{"QuadP800", "quadP900"}));
  EXPECT_EQ(model.nonQuadPrinterNames, (Strings{"EpsonP800"}));
  EXPECT_EQ(model.selectedPrinter, "QuadP800");
  model.loadPrinters({"EpsonP800"});
  EXPECT_FALSE(model.selectedPrinter);
  EXPECT_EQ(Installer::printerQueueName("Quad P800 @ Office"), "Quad_P800___Office");
  EXPECT_EQ(Installer::printerQueueName("Bob\u2019s Quad"), "Bob_9s_Quad");
  EXPECT_EQ(Installer::printerQueueName("QuadP800-DN"), "QuadP800-DN");
}

TEST(InkDescriptorInstaller, RunsQuadinstallByArgv) {
  testsupport::QuadToneRIPFixtureTree tree;
  tree.answer("quadinstall", "    Curve Warm_1\n");
  // The quote, semicolon and # would be special to a shell. The single recorded argument shows
  // that the name arrives whole, less its leading Quad.
  const auto run = Installer::runQuadinstall("QuadP800'; touch x #");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(tree.calls("quadinstall"), (std::vector<Strings>{{"P800'; touch x #"}}));
  tree.hang("quadinstall");
  const auto hung = Installer::runQuadinstall("QuadP800", std::chrono::milliseconds(300));
  EXPECT_TRUE(hung.timedOut);
  const auto judged = Installer::judge("QuadP800", hung);
  ASSERT_EQ(judged.alerts.size(), 1u);
  EXPECT_TRUE(judged.alerts[0].warning);
  EXPECT_NE(judged.alerts[0].informative.find("did not finish"), std::string::npos);
}

TEST(InkDescriptorInstaller, JudgesTheOutput) {
  struct Case {
    std::string output;
    int status;
    Strings messages;
    Strings installed;
  };
  const std::string fda = "Could not open temp ppd file: Operation not permitted\n";
  // A well-formed name is listed as installed whatever the alert says: in the second case Warm_1
  // is listed although 2Warm and the 40-letter name bring the did-not-install alert, and with
  // status 1 it is listed beside "No curves were installed". The permission error gives two
  // alerts, even at status 0.
  const std::vector<Case> cases{
      {"    Curve Warm_1\n    Curve Cool-2\n", 0, {"Sucessfully installed the following curves for QuadP800."},
       {"Warm_1", "Cool-2"}},
      {"    Curve Warm_1\n    Curve 2Warm\n    Curve " + std::string(40, 'a') + "\n", 0,
       {"Did not install following curves for QuadP800."}, {"Warm_1"}},
      {"nothing useful\n", 0, {"No curves were installed for QuadP800."}, {}},
      {"", 0, {"No curves were installed for QuadP800."}, {}},
      {"    Curve Warm_1\nfailed\n", 1, {"No curves were installed for QuadP800."}, {"Warm_1"}},
      {fda, 0,
       {"Application needs permission to write to QuadToneRIP's folders to install curves.",
        "No curves were installed for QuadP800."},
       {}},
      {"ALERT! **** Printer Description File (PPD) not found\n", 0,
       {"Printer Description File (PPD) has not been found for QuadP800"}, {}},
      {"    Curve Warm\xff\n", 0, {"quadinstall's output for QuadP800 could not be read."}, {}},
  };
  for (const Case& c : cases) {
    Installer::Run run;
    run.started = true;
    run.status = c.status;
    run.output = c.output;
    const auto result = Installer::judge("QuadP800", run);
    Strings messages;
    for (const auto& alert : result.alerts) messages.push_back(alert.message);
    EXPECT_EQ(messages, c.messages) << c.output;
    EXPECT_EQ(result.installed, c.installed) << c.output;
  }
  Installer::Run ok{0, true, false, "    Curve Warm_1\n    Curve Cool-2\n"};
  const auto success = Installer::judge("QuadP800", ok).alerts.front();
  EXPECT_FALSE(success.warning);
  EXPECT_EQ(success.informative, "Warm_1\nCool-2\n");
  Installer::Run rejected{0, true, false, "    Curve 2Warm\n"};
  EXPECT_EQ(Installer::judge("Q", rejected).alerts.front().informative,
            "2Warm\n\nCurve names must be fewer than 40 characters, start with a letter, and only contain letters, "
            "numbers, underscores or dahses.\n");
  // The longest reportable name has 39 characters, one fewer than the 40 that the installation's
  // curveProblem accepts.
  EXPECT_TRUE(Installer::isReportableCurveName(std::string(39, 'a')));
  EXPECT_FALSE(Installer::isReportableCurveName(std::string(40, 'a')));
}

}  // namespace
}  // namespace app
