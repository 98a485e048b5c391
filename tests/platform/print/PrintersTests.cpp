#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/LockHolders.hpp"
#include "platform/print/PageFormat.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/Printers.hpp"
#include "platform/print/QueuePPDs.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace {

using platform::PrintError;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(Printers, ListAgreesWithLpstatAndCarriesQueueFacts) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd", "Darkroom", "Studio Keep");
  rig.addModelQueue("r2400", "gutenprint.5.3://escp2-r2400/expert");

  auto printers = platform::listPrinters();
  std::string lpstat = rig.tool("/usr/bin/lpstat", {"-v"});
  ASSERT_EQ(printers.size(), 2u) << lpstat;
  // lpstat writes a file: device without its scheme.
  for (const auto& printer : printers)
    EXPECT_NE(lpstat.find("device for " + printer.queue + ": " + printer.deviceURI.substr(5)), std::string::npos)
        << printer.queue << " " << printer.deviceURI << "\n" << lpstat;

  auto keep = platform::printerNamed("Studio Keep");
  ASSERT_TRUE(keep);
  EXPECT_EQ(keep->queue, "keep");
  EXPECT_EQ(keep->makeAndModel, "Velinor Keep PDF");
  EXPECT_EQ(keep->location, "Darkroom");
  EXPECT_EQ(keep->state, platform::PrinterState::idle);
  // Without printer-info the name is the queue.
  auto r2400 = platform::printerNamed("r2400");
  ASSERT_TRUE(r2400);
  EXPECT_EQ(r2400->name, "r2400");
  EXPECT_NE(r2400->makeAndModel.find("Gutenprint"), std::string::npos);

  // Papers with the PPD's imageable area: Letter 18 36 594 756.
  auto letter = std::find_if(keep->papers.begin(), keep->papers.end(),
                             [](const auto& paper) { return paper.size.width > 611 && paper.size.width < 613; });
  ASSERT_NE(letter, keep->papers.end());
  EXPECT_NEAR(letter->size.height, 792, 0.5);
  EXPECT_NEAR(letter->imageableArea.x, 18, 0.5);
  EXPECT_NEAR(letter->imageableArea.y, 36, 0.5);
  EXPECT_NEAR(letter->imageableArea.maxX(), 594, 0.5);
  EXPECT_NEAR(letter->imageableArea.maxY(), 756, 0.5);
  EXPECT_FALSE(letter->localizedName.empty());

  EXPECT_EQ(platform::queueForPrinter("Studio Keep"), "keep");
  EXPECT_EQ(platform::queueForPrinter("keep"), "keep");
  EXPECT_FALSE(platform::queueForPrinter("Nobody"));
  EXPECT_FALSE(platform::printerNamed(""));
}

TEST(Printers, PageFormatValidatesAgainstThePrinterAndRoundTrips) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  auto printer = platform::printerNamed("keep");
  ASSERT_TRUE(printer);

  platform::PageFormat format;
  format.paperSize = {842, 595};  // A4 turned
  format.orientation = platform::PrintOrientation::landscape;
  format.imageableArea = {0, 0, 842, 595};
  auto valid = format.validated(*printer);
  ASSERT_TRUE(valid);
  ASSERT_TRUE(valid->paperName);
  EXPECT_NEAR(valid->paperSize.width, 842, 0.5);
  // A4's portrait area 18 36 577 806 seen on the turned page.
  EXPECT_NEAR(valid->imageableArea.x, 842 - 806, 0.5);
  EXPECT_NEAR(valid->imageableArea.y, 18, 0.5);
  EXPECT_NEAR(valid->imageableArea.width, 806 - 36, 0.5);

  EXPECT_EQ(platform::PageFormat::decode(valid->encode()), valid);
  platform::PrintInfo info;
  valid->copyInto(info);
  EXPECT_EQ(platform::PageFormat::of(info), *valid);

  platform::PageFormat tabloid;
  tabloid.paperSize = {792, 1224};
  tabloid.imageableArea = {0, 0, 792, 1224};
  EXPECT_FALSE(tabloid.validated(*printer));
  for (std::string bad : {"", "{}", "{\"version\":2}", "[1]", "{\"version\":1,\"paperSize\":{\"width\":0,\"height\":0},"
                                                            "\"orientation\":\"portrait\",\"imageableArea\":{}}"})
    EXPECT_FALSE(platform::PageFormat::decode({bad.begin(), bad.end()})) << bad;
}

TEST(QueuePPDs, ServerCopyWhenTheFolderIsUnreadableAndLocalFileOtherwise) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  // The rig's own folder stands for /etc/cups/ppd: read directly by root, and
  // from the server by an ordinary user (the file is 0640 root:lp there too).
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  auto local = platform::ppdForQueue("keep");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->fromServer, ::access((roots.cupsPPDFolder / "keep.ppd").c_str(), R_OK) != 0);

  // A folder without the file: the server's copy, in a private folder.
  roots.cupsPPDFolder = testsupport::temporaryHome() / "no-ppds";
  platform::DriverRoots::setCurrent(roots);
  auto served = platform::ppdForQueue("keep");
  platform::DriverRoots::reset();
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->fromServer);
  EXPECT_EQ(platform::readFile(served->path), served->bytes);
  for (const char* option : {"*ColorModel ABWGray/Advanced B&W", "*MediaType Glossy/Premium Glossy",
                             "*OpenUI *StpHigh/16-Bit Output"})
    EXPECT_NE(text(served->bytes).find(option), std::string::npos) << option;
  EXPECT_EQ(served->bytes, local->bytes);

  EXPECT_FALSE(platform::ppdForQueue("nosuchqueue"));
  auto all = platform::ppdsOfAllQueues();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].queue, "keep");
}

// A process that fetched a queue's PPD from the server leaves no folder of
// copies in the temporary directory once it has ended.
TEST(QueuePPDs, TheServersCopiesGoWhenTheProcessEnds) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  const auto tmp = testsupport::temporaryHome() / "child-tmp";
  std::filesystem::create_directories(tmp);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = tmp / "no-ppds";
    platform::DriverRoots::setCurrent(roots);
    const auto served = platform::ppdForQueue("keep");
    int status = served && served->fromServer && std::filesystem::exists(served->path) ? 0 : 3;
    // Still there while the process runs: printing reads it by path.
    if (status == 0 && served->path.parent_path().parent_path() != tmp) status = 4;
    // Held while it runs, so a launch's sweep keeps it: flock(1) cannot take its lock.
    const auto folder = served ? served->path.parent_path() : std::filesystem::path();
    if (status == 0 && (!folder.filename().string().starts_with(platform::downloadFolderPrefix) ||
                        !testsupport::lockHeldElsewhere(folder / "in-use")))
      status = 5;
    std::exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child did not fetch the server's copy into its temporary folder";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tmp)) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(QueuePPDs, RefusesNamesThatCouldSteerAPathAndHugeFiles) {
  for (std::string bad : {std::string(), std::string("/"), std::string("../keep"), std::string("a/b"),
                          std::string("..", 2), std::string("ke\0ep", 5)}) {
    try {
      platform::ppdForQueue(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const PrintError& error) {
      EXPECT_EQ(error.kind(), PrintError::Kind::invalidQueueName);
    }
  }

  auto folder = testsupport::temporaryHome() / "ppd";
  std::filesystem::create_directories(folder);
  {
    std::string big(platform::maximumPPDBytes + 1, '*');
    platform::writeFileAtomically(folder / "big.ppd", big);
  }
  std::vector<std::uint8_t> gzip{0x1f, 0x8b, 0x08, 0, 0, 0};
  platform::writeFileAtomically(folder / "zipped.ppd", std::span<const std::uint8_t>(gzip));
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = folder;
  platform::DriverRoots::setCurrent(roots);
  EXPECT_THROW(platform::ppdForQueue("big"), PrintError);
  // Stored bytes as they are: a gzip PPD is not opened here.
  auto zipped = platform::ppdForQueue("zipped");
  platform::DriverRoots::reset();
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->bytes, gzip);
}

}  // namespace
