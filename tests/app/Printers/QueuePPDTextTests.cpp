#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes plain(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The PPD as the server hands over one stored gzip-compressed.
Bytes gzipped(const std::string& text) {
  const auto file = testsupport::temporaryHome() / "ppd";
  platform::writeFileAtomically(file, text);
  const auto run = platform::runProcess({"/bin/gzip", {"-n", "-f", file.string()}, platform::cLocaleEnvironment(), false, std::nullopt});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return platform::readFile(file.string() + ".gz");
}

// Each reader looks at the first 16384 bytes of the PPD's text, whether the
// bytes came plain or gzip-compressed; a damaged stream gives nothing.
TEST(QueuePPDText, ReadersTakeTheHeadOfTheInflatedText) {
  const std::string head = "*PPD-Adobe: \"4.3\"\n";
  const std::string qtr = head + "*Manufacturer: \"QuadToneRIP\"\n*PCFileName: \"QuadP800.ppd\"\n"
                                 "*ModelName: \"EPSON SC-P800 Series\"\n*NickName: \"QuadToneRIP P800 3.1.2\"\n"
                                 "*%Inks K,C,M,Y\n";
  const std::string sorvane = head + "*SorvaneDriverId: \"escp2-p900\"\n*SorvaneRawChannels: \"10\"\n";
  const std::string late = head + std::string(17000, '%') + "\n*Manufacturer: \"QuadToneRIP\"\n"
                                  "*SorvaneDriverId: \"escp2-p900\"\n*ModelName: \"EPSON SC-P900\"\n";
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "gzip" : "plain");
    auto bytes = [&](const std::string& text) { return compressed ? gzipped(text) : plain(text); };
    const auto queue = QuadToneRIPInstallation::queueFromPPD(bytes(qtr), "QuadP800");
    ASSERT_TRUE(queue);
    EXPECT_EQ(*queue, (QuadToneRIPQueue{"QuadP800", "P800", {"K", "C", "M", "Y"}, "3.1.2"}));
    EXPECT_EQ(SorvaneRIPConnections::ppdModelNameFromPPD(bytes(qtr)), "EPSON SC-P800 Series");
    const auto sorvaneQueue = SorvaneRIPQueue::fromPPD(bytes(sorvane), "P900");
    ASSERT_TRUE(sorvaneQueue);
    EXPECT_EQ(sorvaneQueue->name, "P900");
    EXPECT_EQ(sorvaneQueue->driver, "escp2-p900");
    EXPECT_EQ(sorvaneQueue->channels, 10);
    EXPECT_FALSE(QuadToneRIPInstallation::queueFromPPD(bytes(late), "late"));
    EXPECT_FALSE(SorvaneRIPQueue::fromPPD(bytes(late), "late"));
    EXPECT_EQ(SorvaneRIPConnections::ppdModelNameFromPPD(bytes(late)), std::nullopt);
  }
  Bytes damaged = gzipped(qtr);
  damaged.resize(damaged.size() / 2);
  EXPECT_FALSE(QuadToneRIPInstallation::queueFromPPD(damaged, "QuadP800"));
  EXPECT_EQ(QueuePPDText::textBytes(damaged, 16384), std::nullopt);
  EXPECT_EQ(QueuePPDText::textBytes(gzipped(qtr), 4), plain("*PPD"));
}

}  // namespace
}  // namespace app
