/*
 * Tests saving a profile for a SorvaneRIP queue, both straight through and by way of a save panel
 * with its alerts. A save checks name and device, hands a temporary copy to the driver's tool, or
 * copies the file itself if there are no tools, and reports a place or a message. The driver tree
 * scripts the tools and records their calls, while a scripted presenter answers panels and alerts
 * in the order queued. One test uses a real CUPS rig to see the options that reach a queue.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

using namespace app;
using shared::SorvaneChromeProfile;
using testsupport::SorvaneDriverTree;
namespace fs = std::filesystem;

namespace {

SorvaneChromeProfile grayProfile() {
  // The device is taken out, so that any device found in a saved file must have come from the save
  // itself.
  auto profile = SorvaneChromeProfile::decode(platform::readFile(testsupport::fixturesDir() / "formats/profile-v2-gray.sch"));
  profile.device.reset();
  return profile;
}

SorvaneRIPQueue p900Queue() {
  std::ifstream in(testsupport::fixturesDir() / "print/ppd/sorvanerip-p900.ppd");
  return *SorvaneRIPQueue::fromPPDText(std::string(std::istreambuf_iterator<char>(in), {}), "SorvaneP900");
}

std::string jqSorted(const fs::path& file) {
  // The file goes to jq as an argument, with its keys sorted, so the result can be compared as
  // text with what was saved.
  platform::ProcessRequest request{"/usr/bin/jq", {"-S", ".", file.string()}, {}, false, std::chrono::seconds(20)};
  return platform::runProcess(request).standardOutput;
}

}  // namespace

TEST(SorvaneRIPProfileSaver, ReadableToolLines) {
  // The tool's name and a leading path to a .sch file are cut off, and empty lines dropped. "plain
  // .sch: kept" does not start with a path and "/no/report" has no message after it, so both stay
  // whole.
  EXPECT_EQ(SorvaneRIPProfileSaver::lintMessages("sorvane-queue: /tmp/x/Warm.sch: ink V is missing\n\n"
                                                 "sorvane-curves: bad curve\nplain .sch: kept\n/no/report\n"),
            "ink V is missing\nbad curve\nplain .sch: kept\n/no/report");
}

TEST(SorvaneRIPProfileSaver, NonInteractiveSaveInstallsAndCleansUp) {
  SorvaneDriverTree tree;
  const auto queue = p900Queue();
  // The space in the name is not kept: file and stored name both become Warm_Tone, so the two
  // agree.
  const auto result = SorvaneRIPProfileSaver::save(grayProfile(), "Warm Tone", queue);
  ASSERT_TRUE(result.url) << result.message;
  EXPECT_EQ(result.message, "installed into SorvaneP900");
  EXPECT_EQ(*result.url, tree.curves() / "SorvaneP900/Warm_Tone.sch");
  ASSERT_TRUE(fs::exists(*result.url));
  const auto saved = SorvaneChromeProfile::decode(platform::readFile(*result.url));
  EXPECT_EQ(saved.name, "Warm_Tone");
  // Driver and channels were filled in from the queue, as the profile given had no device.
  EXPECT_EQ(saved.device->driver, "escp2-p900");
  EXPECT_EQ(saved.device->channels, 10);
  // Written as jq -S writes it, sorted keys.
  EXPECT_EQ(platform::readFileText(*result.url) + (platform::readFileText(*result.url).ends_with("\n") ? "" : "\n"),
            jqSorted(*result.url));
  const auto calls = tree.queueCalls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 3u);
  EXPECT_EQ(calls[0][0], "install-curves");
  EXPECT_EQ(calls[0][1], "SorvaneP900");
  // The third argument is the temporary copy the tool was given; its folder must be gone once the
  // save returns.
  EXPECT_FALSE(fs::exists(fs::path(calls[0][2]).parent_path())) << calls[0][2];
}

TEST(SorvaneRIPProfileSaver, RefusalsAndFailures) {
  SorvaneDriverTree tree;
  const auto queue = p900Queue();
  // Made for another printer: the driver's rules refuse it before anything runs.
  auto other = grayProfile();
  // A device already in the profile is not overwritten with the queue's; a different driver is a
  // reason to refuse.
  other.device = shared::SCHDevice{"escp2-p800", 8, std::nullopt};
  const auto refused = SorvaneRIPProfileSaver::save(other, "Warm", queue);
  EXPECT_FALSE(refused.url);
  EXPECT_NE(refused.message.find("made for escp2-p800"), std::string::npos) << refused.message;
  EXPECT_TRUE(tree.queueCalls().empty());

  // "not installed" is not an install.
  tree.setMode(SorvaneDriverTree::Mode::notInstalled);
  const auto notInstalled = SorvaneRIPProfileSaver::save(grayProfile(), "Warm", queue);
  EXPECT_FALSE(notInstalled.url);
  // The text contains the word "installed", so a loose search for it would take this failure for a
  // success.
  EXPECT_EQ(notInstalled.message, "not installed Warm.sch: the driver is updating");

  tree.setMode(SorvaneDriverTree::Mode::forbidden);
  const auto forbidden = SorvaneRIPProfileSaver::save(grayProfile(), "Warm", queue);
  EXPECT_FALSE(forbidden.url);
  // The tool prints its own name in front; the message shows just the rest.
  EXPECT_EQ(forbidden.message, "Forbidden");

  // Without tools the file is copied; into a missing folder that fails.
  tree.removeTools();
  const auto noFolder = SorvaneRIPProfileSaver::save(grayProfile(), "Warm", queue);
  EXPECT_FALSE(noFolder.url);
  EXPECT_FALSE(noFolder.message.empty());
  fs::create_directories(tree.curves() / "SorvaneP900");
  // An old file of the same name must be replaced, not kept or written beside.
  std::ofstream(tree.curves() / "SorvaneP900/Warm.sch") << "old";
  const auto copied = SorvaneRIPProfileSaver::save(grayProfile(), "Warm", queue);
  ASSERT_TRUE(copied.url) << copied.message;
  EXPECT_EQ(copied.message, "copied into SorvaneP900; the Profile popup refreshes within about 30 seconds");
  EXPECT_NE(platform::readFileText(*copied.url), "old");
  struct stat info {};
  ::stat(copied.url->c_str(), &info);
  // Masking with 0444 leaves the three read bits, so owner, group and others must all be able to
  // read the copy.
  EXPECT_EQ(info.st_mode & 0444, 0444u);
  for (const auto& entry : fs::directory_iterator(tree.curves() / "SorvaneP900"))
    EXPECT_EQ(entry.path().filename(), "Warm.sch");  // nothing left beside it
}

TEST(SorvaneRIPProfileSaver, ToolRunsEndAndLintAsks) {
  SorvaneDriverTree tree;
  tree.setMode(SorvaneDriverTree::Mode::hang);
  const auto hung = SorvaneRIPProfileSaver::runTool("sorvane-queue", {"install-curves", "Q"}, std::chrono::milliseconds(300));
  ASSERT_TRUE(hung);
  EXPECT_TRUE(hung->timedOut);
  EXPECT_EQ(hung->status, -1);
  // A tool that does not exist gives no result at all, whereas one that hung gives a result with
  // its timeout flag set.
  EXPECT_FALSE(SorvaneRIPProfileSaver::runTool("no-such-tool", {}, std::chrono::seconds(1)));

  tree.setLint(0, "");
  // No value means that the checker accepted the file. An empty text is a refusal without a
  // reason, so callers must test for a value and not for a text.
  EXPECT_EQ(SorvaneRIPProfileSaver::lint("/x/A.sch", std::nullopt), std::nullopt);
  tree.setLint(1, "");
  EXPECT_EQ(SorvaneRIPProfileSaver::lint("/x/A.sch", std::string("escp2-p900")), "");
  tree.setLint(2, "sorvane-curves: /x/A.sch: curve K is not monotone\n");
  EXPECT_EQ(SorvaneRIPProfileSaver::lint("/x/A.sch", std::nullopt), "curve K is not monotone");
  // The driver is named to the checker only when one is given, as in the second call.
  EXPECT_EQ(tree.lintCalls(), (std::vector<std::vector<std::string>>{
                                  {"lint", "/x/A.sch"}, {"lint", "/x/A.sch", "--driver", "escp2-p900"}, {"lint", "/x/A.sch"}}));
  EXPECT_EQ(SorvaneRIPProfileSaver::inkCodes(grayProfile()), (std::vector<std::string>{"K", "LK"}));
}

TEST(SorvaneRIPProfileSaver, PresetAndQueueOfAPrinterOnTheRig) {
  testsupport::CupsRig rig;
  SorvaneDriverTree tree;
  // Starts from the current roots, which the tree has already set, and changes just the PPD
  // folder, so the tools still come from the tree and the queues from the rig.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  // Forgets what was probed before, since answers about other queues would be wrong for this rig;
  // the last line does the same for the tests that follow.
  PPDFilterProbe::forget();
  rig.addFileQueue("SorvaneP900", "sorvanerip-p900.ppd", "", "Printer 10");
  rig.addFileQueue("Office", "velinor-keep.ppd", "", "Office");

  // The lookup goes by the printer's displayed name and returns the queue, whose own name differs.
  // A printer with another driver's PPD and an unknown name both give none.
  const auto queue = SorvaneRIPProfileSaver::queue("Printer 10");
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->name, "SorvaneP900");
  EXPECT_FALSE(SorvaneRIPProfileSaver::queue("Office"));
  EXPECT_FALSE(SorvaneRIPProfileSaver::queue("Nobody"));

  const auto saved = SorvaneRIPProfileSaver::save(grayProfile(), "Warm", *queue);
  ASSERT_TRUE(saved.url) << saved.message;
  // The flag selects 16-bit gray, and 1440x720 is passed on as Resolution=1440dpi.
  SorvaneRIPProfileSaver::applyPreset(*queue, "Warm", true, std::string("1440x720"));
  const std::string options = rig.tool("/usr/bin/lpoptions", {"-p", "SorvaneP900"});
  EXPECT_NE(options.find("SorvaneCurveSet=Warm"), std::string::npos) << options;
  EXPECT_NE(options.find("ColorModel=SorvaneGray16"), std::string::npos) << options;
  EXPECT_NE(options.find("Resolution=1440dpi"), std::string::npos) << options;

  // A name that is no profile name never reaches the queue's options.
  SorvaneRIPProfileSaver::applyPreset(*queue, "9 test", false, std::string("unknown"));
  const std::string after = rig.tool("/usr/bin/lpoptions", {"-p", "SorvaneP900"});
  EXPECT_EQ(after.find("9 test"), std::string::npos) << after;
  EXPECT_NE(after.find("ColorModel=SorvaneGray8"), std::string::npos) << after;
  PPDFilterProbe::forget();
}

TEST(SorvaneRIPProfileSaver, InteractiveSaveAsksAgainForAnInvalidNameAndInstalls) {
  SorvaneDriverTree tree;
  // The PPD in the tree's folder is what makes the queue show up in the options and be chosen at
  // first.
  fs::copy_file(testsupport::fixturesDir() / "print/ppd/sorvanerip-p900.ppd", tree.ppdFolder() / "SorvaneP900.ppd");
  const fs::path folder = testsupport::temporaryHome() / "Saved";
  fs::create_directories(folder);
  SorvaneRIPProfileSaver::Request request{grayProfile(), "9 test", SorvaneRIPProfileSaver::inkCodes(grayProfile()),
                                          false, true, folder};
  auto options = SorvaneRIPProfileSaver::makeOptions(request);
  ASSERT_EQ(options.selectedTarget().queue()->name, "SorvaneP900");
  platform::ScriptedPresenter presenter;
  // The answers are used in this order: a bad name, the alert about it, a good name, and the alert
  // that reports the install.
  presenter.answerPanel({folder / "9 test.sch"});
  presenter.answerAlert("OK");
  presenter.answerPanel({folder / "Warm.sch"});
  presenter.answerAlert("OK");
  const auto outcome = SorvaneRIPProfileSaver::runSavePanel(request, options, presenter, presenter);
  ASSERT_TRUE(outcome);
  // No question went beyond the four answers queued.
  EXPECT_TRUE(presenter.unexpected().empty());
  const auto panels = presenter.panelsShown();
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].suggestedName, "P9_test");
  // The second panel offers the corrected name again, not the bad one just typed.
  EXPECT_EQ(panels[1].suggestedName, "P9_test");
  const auto alerts = presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].messageText, "Invalid Profile Name");
  EXPECT_TRUE(alerts[0].informativeText.starts_with("\u201c9 test\u201d is not a SorvaneRIP profile name."));
  EXPECT_NE(alerts[0].informativeText.find("\n\nSuggested: P9_test"), std::string::npos);
  EXPECT_EQ(alerts[0].style, platform::AlertStyle::critical);
  EXPECT_EQ(alerts[1].messageText, "Installed into SorvaneP900");
  EXPECT_TRUE(outcome->installed);
  EXPECT_EQ(outcome->resolution, "1440x720");
  // One save leaves three copies: in the chosen folder, in the queue's curves folder and in the
  // profile library.
  EXPECT_TRUE(fs::exists(folder / "Warm.sch"));
  EXPECT_TRUE(fs::exists(tree.curves() / "SorvaneP900/Warm.sch"));
  const auto saved = SorvaneChromeProfile::decode(platform::readFile(folder / "Warm.sch"));
  EXPECT_EQ(saved.device->driver, "escp2-p900");
  const auto library = app::profilesFolderURL();
  ASSERT_TRUE(library);
  EXPECT_TRUE(fs::exists(*library / "Warm.sch"));
}

TEST(SorvaneRIPProfileSaver, InteractiveRefusalsWriteNothingOrDoNotInstall) {
  SorvaneDriverTree tree;
  const fs::path folder = testsupport::temporaryHome() / "Saved";
  fs::create_directories(folder);
  // No queue: a registry printer or none. A profile the driver refuses.
  auto bad = grayProfile();
  bad.mode = "rgb";
  SorvaneRIPProfileSaver::Request request{bad, "Warm", {"K"}, true, false, folder};
  auto options = SorvaneRIPProfileSaver::makeOptions(request);
  platform::ScriptedPresenter presenter;
  presenter.answerPanel({folder / "Warm.sch"});
  presenter.answerAlert("Cancel");
  // Cancelling the alert ends the whole save with no value, and nothing is on disk yet, because
  // the driver's rules are checked before writing.
  EXPECT_FALSE(SorvaneRIPProfileSaver::runSavePanel(request, options, presenter, presenter));
  EXPECT_EQ(presenter.alertsShown().back().messageText, "SorvaneRIP would refuse this profile");
  EXPECT_FALSE(fs::exists(folder / "Warm.sch"));

  // The checker complains without a word: saved, not installed.
  tree.setLint(1, "");
  SorvaneRIPProfileSaver::Request good{grayProfile(), "Cold", {"K"}, false, false, folder};
  auto goodOptions = SorvaneRIPProfileSaver::makeOptions(good);
  // The last item in the list stands for no particular printer.
  goodOptions.selectItem(static_cast<int>(goodOptions.items().size()) - 1);
  ASSERT_TRUE(goodOptions.selectedTarget().isUnspecified());
  platform::ScriptedPresenter second;
  second.answerPanel({folder / "Cold.sch"});
  second.answerAlert("OK");
  const auto outcome = SorvaneRIPProfileSaver::runSavePanel(good, goodOptions, second, second);
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->installed);
  EXPECT_EQ(second.alertsShown().back().messageText, "The SorvaneRIP driver refused the saved profile");
  // The text starts with two newlines because the checker's own words, which come first, are empty
  // here.
  EXPECT_EQ(second.alertsShown().back().informativeText, "\n\nThe file was saved but not installed.");
  // With no printer chosen, no device is written into the file, and the checker below is called
  // without a driver.
  EXPECT_FALSE(SorvaneChromeProfile::decode(platform::readFile(folder / "Cold.sch")).device);
  EXPECT_EQ(tree.lintCalls().back(), (std::vector<std::string>{"lint", (folder / "Cold.sch").string()}));
}
