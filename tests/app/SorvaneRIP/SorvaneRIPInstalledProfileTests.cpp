/*
 * Tests the list of profiles found in a queue's curves folder and what it says about each: its
 * name, its kind, whether the driver refused it, and whether it still waits for a check. Refusals
 * come from the file .profiles-skipped, and waiting is judged against the modification time of
 * .profiles-stamp. The tests therefore set exact file times instead of relying on the clock.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstalledProfile.hpp"

#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using app::SorvaneRIPInstalledProfile;
using app::SorvaneRIPQueue;
using testsupport::SorvaneDriverTree;
namespace fs = std::filesystem;

namespace {

class InstalledProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is worked out from the queue, and the tree must be in place before that, which
    // the fixture's member order ensures.
    queue = *SorvaneRIPQueue::fromPPDText("*PPD-Adobe: \"4.3\"\n*SorvaneDriverId: \"escp2-p900\"\n", "SorvaneP900");
    folder = *queue.curvesFolderURL();
    fs::create_directories(folder);
  }
  void file(const std::string& name, const std::string& stamp) {
    std::ofstream(folder / name) << "{}";
    // The time is set after the file has been written and closed, since writing would set it to
    // now.
    SorvaneDriverTree::touch(folder / name, stamp);
  }
  void skipped(const std::string& text) { std::ofstream(folder / ".profiles-skipped") << text; }
  // Returns a reference into the list, so the list must outlive it. An unknown name throws, which
  // fails the test with that name in the message.
  const SorvaneRIPInstalledProfile& profile(const std::vector<SorvaneRIPInstalledProfile>& list, const std::string& name) {
    for (const auto& p : list)
      if (p.file.filename() == name) return p;
    throw std::runtime_error("no profile " + name);
  }

  SorvaneDriverTree tree;
  SorvaneRIPQueue queue;
  fs::path folder;
};

}  // namespace

TEST_F(InstalledProfilesTest, RefusalsMatchTheExactStampOnly) {
  file("Warm.sch", "1700000000.123456789");
  file("Cold.sch", "1700000000.123456789");
  file("New.quad", "1700000100.000000001");
  file("Warm.sorvanecurves", "1699999999.5");
  // A line holds name, stamp and reason, parted by tabs; further tabs belong to the reason, as in
  // Warm's. Cold's stamp ends in 780 where the file's ends in 789. The remaining lines lack a tab
  // or a name and must be skipped without harm to the others.
  skipped("Warm.sch\t1700000000.123456789\tInk LLK\tis missing\n"
          "Cold.sch\t1700000000.123456780\told verdict\n"
          "no tabs at all\n\tstamp\treason\nNew.quad\tonly-two\n");
  EXPECT_EQ(SorvaneRIPInstalledProfile::modificationStamp(folder / "Warm.sch"), "1700000000.123456789");
  std::ofstream(folder / ".profiles-stamp") << "";
  // The last check is set at second 1700000050. New.quad, at 1700000100, is later and waits; Warm
  // and Cold, at 1700000000, do not.
  SorvaneDriverTree::touch(folder / ".profiles-stamp", "1700000050.0");

  const auto list = SorvaneRIPInstalledProfile::installedProfiles(queue);
  // The two dot files in the folder are not profiles and are not counted.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(profile(list, "Warm.sch").refusal, "Ink LLK\tis missing");
  EXPECT_FALSE(profile(list, "Warm.sch").awaitingCheck);
  // Nanoseconds differ: an older version's verdict.
  EXPECT_EQ(profile(list, "Cold.sch").refusal, std::nullopt);
  EXPECT_FALSE(profile(list, "Cold.sch").awaitingCheck);
  EXPECT_TRUE(profile(list, "New.quad").awaitingCheck);
  EXPECT_EQ(profile(list, "Warm.sorvanecurves").name, "Warm");
  EXPECT_EQ(profile(list, "Warm.sch").name, "Warm");
  EXPECT_TRUE(profile(list, "Warm.sch").modified);

  // Rewritten: the verdict no longer holds and it waits until the next check.
  SorvaneDriverTree::touch(folder / "Warm.sch", "1700000060.0");
  EXPECT_EQ(profile(SorvaneRIPInstalledProfile::installedProfiles(queue), "Warm.sch").refusal, std::nullopt);
  EXPECT_TRUE(profile(SorvaneRIPInstalledProfile::installedProfiles(queue), "Warm.sch").awaitingCheck);

  // Without the stamp file there is no sign that a check ever took place, so every profile waits.
  fs::remove(folder / ".profiles-stamp");
  for (const auto& p : SorvaneRIPInstalledProfile::installedProfiles(queue)) EXPECT_TRUE(p.awaitingCheck) << p.name;
  skipped("\xff\xfe not UTF-8\t1\t2\n");
  for (const auto& p : SorvaneRIPInstalledProfile::installedProfiles(queue)) EXPECT_FALSE(p.refusal);
}

TEST_F(InstalledProfilesTest, ClashesAndKinds) {
  file("Warm.sorvanecurves", "1700000000.0");
  const auto installed = SorvaneRIPInstalledProfile::installedProfiles(queue);
  // Names are compared without extension or letter case, so WARM.sch clashes with
  // Warm.sorvanecurves. The answer uses the spelling of the incoming file.
  EXPECT_EQ(SorvaneRIPInstalledProfile::existingProfiles({"/in/WARM.sch", "/in/notes.txt", "/in/Cold.sch"}, installed),
            std::vector<std::string>{"WARM"});
  struct Case {
    const char* file;
    const char* kind;
  };
  // The extension is matched in any letter case; an unknown one is shown as written, and a file
  // without one has an empty kind.
  for (const Case& c : {Case{"a.SCH", "SorvaneChrome profile"}, Case{"a.quad", "QuadToneRIP curve"},
                        Case{"a.SorvaneCurves", "SorvaneRIP curve set"}, Case{"a.Txt", "Txt"}, Case{"a", ""}})
    EXPECT_EQ((SorvaneRIPInstalledProfile{"a", c.file, {}, {}, false}.kindText()), c.kind) << c.file;
  fs::remove_all(folder);
  EXPECT_TRUE(SorvaneRIPInstalledProfile::installedProfiles(queue).empty());
}
