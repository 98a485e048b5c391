#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"

#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using app::SorvaneRIPQueue;
using testsupport::SorvaneDriverTree;
namespace fs = std::filesystem;

namespace {
const std::string head = "*PPD-Adobe: \"4.3\"\n";
std::optional<SorvaneRIPQueue> parse(const std::string& body, const std::string& name = "FileName") {
  return SorvaneRIPQueue::fromPPDText(head + body, name);
}
}  // namespace

TEST(SorvaneRIPQueue, ReadsTheDriverKeywords) {
  std::ifstream in(testsupport::fixturesDir() / "print/ppd/sorvanerip-p900.ppd");
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const auto queue = SorvaneRIPQueue::fromPPDText(text, "SorvaneP900");
  ASSERT_TRUE(queue);
  EXPECT_EQ(queue->name, "SorvaneP900");
  EXPECT_EQ(queue->driver, "escp2-p900");
  EXPECT_EQ(queue->channels, 10);
  EXPECT_EQ(queue->inkCodes, (std::vector<std::string>{"K", "LK", "LLK", "C", "LC", "M", "LM", "Y", "V", "MK"}));
  EXPECT_EQ(queue->slotOrder.size(), 10u);
  EXPECT_EQ(queue->resolutions, (std::vector<SorvaneRIPQueue::Resolution>{{"720dpi", "720 DPI", "720x720"},
                                                                          {"1440dpi", "1440 DPI", "1440x720"}}));
  EXPECT_EQ(queue->defaultResolutionChoice, "1440dpi");
  EXPECT_EQ(queue->curvesRoot, SorvaneRIPQueue::defaultCurvesRoot());
  EXPECT_EQ(queue->curvesFolderURL(), SorvaneRIPQueue::defaultCurvesRoot() / "SorvaneP900");
}

TEST(SorvaneRIPQueue, KeywordEdgeCases) {
  EXPECT_FALSE(SorvaneRIPQueue::fromPPDText("*SorvaneDriverId: \"escp2-p900\"\n", "Q"));
  EXPECT_FALSE(parse("*SorvaneDriverId:  \"escp2-p900\"\n"));
  EXPECT_FALSE(parse("*SorvaneDriverId: \"\"\n"));
  EXPECT_FALSE(parse("*SorvaneDriverId: \"escp2-p900\n"));
  const std::string id = "*SorvaneDriverId: \"escp2-p900\"\n";
  EXPECT_EQ(parse(id + "*SorvaneRawChannels: \" 8\"\n")->channels, 0);
  EXPECT_EQ(parse(id + "*SorvaneRawChannels: \"eight\"\n")->channels, 0);
  EXPECT_EQ(parse(id + "*SorvaneInkCodes: \"K, LK,,  ,LLK\"\n")->inkCodes,
            (std::vector<std::string>{"K", "LK", "", "LLK"}));
  const auto resolutions = parse(id +
                                 "*SorvaneResolutionMap: 720dpi first\n*SorvaneResolutionMap: 360dpi low\n"
                                 "*SorvaneResolutionMap: 720dpi second\n*SorvaneResolutionMap: a b c\n"
                                 "*Resolution 360dpi: \"\"\n*Resolution 999dpi/Only text: \"\"\n"
                                 "*DefaultResolution:  999dpi \n");
  EXPECT_EQ(resolutions->resolutions, (std::vector<SorvaneRIPQueue::Resolution>{{"720dpi", "720dpi", "second"},
                                                                                {"360dpi", "360dpi", "low"}}));
  EXPECT_EQ(resolutions->defaultResolutionChoice, "999dpi");
}

TEST(SorvaneRIPQueue, UnsafeNamesAndRootsCountAsMissing) {
  const std::string id = "*SorvaneDriverId: \"escp2-p900\"\n";
  for (const char* name : {"", ".", "..", "a/b", "../x"}) {
    const auto queue = parse(id + "*SorvaneQueue: \"" + name + "\"\n");
    EXPECT_EQ(queue->name, "FileName") << name;
  }
  EXPECT_EQ(parse(id + "*SorvaneQueue: \"Other\"\n")->name, "Other");
  for (const char* root : {"relative/Curves", "/", "/opt/../etc", "/opt/./x", ""})
    EXPECT_EQ(parse(id + "*SorvaneCurvesRoot: \"" + root + "\"\n")->curvesRoot, SorvaneRIPQueue::defaultCurvesRoot())
        << root;
  EXPECT_EQ(parse(id + "*SorvaneCurvesRoot: \"/srv/curves\"\n")->curvesRoot, "/srv/curves");
  // Made by hand, an empty name never reaches the root itself.
  SorvaneRIPQueue bare = *parse(id);
  bare.name = "";
  EXPECT_EQ(bare.curvesFolderURL(), std::nullopt);
  EXPECT_TRUE(bare.profileFiles().empty());
}

TEST(SorvaneRIPQueue, InstalledQueuesAndTheirProfiles) {
  SorvaneDriverTree tree;
  const std::string id = "*SorvaneDriverId: \"escp2-p900\"\n";
  std::ofstream(tree.ppdFolder() / "zeta.ppd") << head << id;
  std::ofstream(tree.ppdFolder() / "Alpha.ppd") << head << id << "*SorvaneQueue: \"beta\"\n";
  std::ofstream(tree.ppdFolder() / "gamma.ppd") << head << "*SorvaneDriverId:  \"escp2-p900\"\n";
  std::ofstream(tree.ppdFolder() / "late.ppd") << head << std::string(16400, ' ') << "\n" << id;
  std::ofstream(tree.ppdFolder() / "latin.ppd") << head << id << "*NickName: \"caf\xe9\"\n";
  std::ofstream(tree.ppdFolder() / "other.PPD") << head << id;
  std::ofstream(tree.ppdFolder() / "office.ppd") << head << "*NickName: \"Office\"\n";
  std::vector<std::string> names;
  for (const auto& q : SorvaneRIPQueue::installedQueues()) names.push_back(q.name);
  EXPECT_EQ(names, (std::vector<std::string>{"beta", "latin", "zeta"}));

  const auto queue = *parse(id, "SorvaneP900");
  const fs::path folder = *queue.curvesFolderURL();
  fs::create_directories(folder);
  for (const char* file : {".profiles-skipped", ".profiles-stamp", "notes.txt", "Warm Tone.sch", ".sch", "b.QUAD"})
    std::ofstream(folder / file) << "x";
  const auto files = queue.profileFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], (SorvaneRIPQueue::ProfileFile{"b", folder / "b.QUAD"}));
  EXPECT_EQ(files[1], (SorvaneRIPQueue::ProfileFile{"Warm_Tone", folder / "Warm Tone.sch"}));
}

TEST(SorvaneRIPQueue, LargeTruncatedAndBinaryPPDsNeverCrash) {
  SorvaneDriverTree tree;
  const std::string id = "*SorvaneDriverId: \"escp2-p900\"\n";
  {
    std::ofstream big(tree.ppdFolder() / "big.ppd", std::ios::binary);
    big << head << id << std::string(16u * 1024 * 1024 - 1024, 'x');
    // Above the print layer's 16 MiB, as it refuses such a PPD everywhere.
    std::ofstream huge(tree.ppdFolder() / "huge.ppd", std::ios::binary);
    huge << head << id << std::string(16u * 1024 * 1024, 'x');
  }
  std::ofstream(tree.ppdFolder() / "cut.ppd", std::ios::binary) << head << "*SorvaneDriverId: \"escp2-p9";
  std::ofstream(tree.ppdFolder() / "binary.ppd", std::ios::binary) << std::string("\0\xff\n*Sorvane\x80", 13);
  const auto queues = SorvaneRIPQueue::installedQueues();
  ASSERT_EQ(queues.size(), 1u);
  EXPECT_EQ(queues[0].name, "big");
  EXPECT_FALSE(SorvaneRIPQueue::fromPPDText(std::string(20, '\0') + "\n*Resolution \n*SorvaneResolutionMap: ", "x"));
}
