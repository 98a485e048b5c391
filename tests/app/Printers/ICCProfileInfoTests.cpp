/*
 * Tests how installed ICC profiles are found and how they are matched to a printer or a paper. The
 * catalogue tests point the local and user profile folders at temporary ones and fill them with
 * valid, unsuitable and broken files. The matching tests need no files: they hand made-up profiles
 * straight to the matching functions.
 */
#include "VelinorApp/Printers/ICCProfileInfo.hpp"

#include "platform/core/DriverRoots.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using app::ICCProfileInfo;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const std::vector<ICCProfileInfo>& profiles) {
  std::vector<std::string> r;
  for (const auto& p : profiles) r.push_back(p.name);
  return r;
}

std::vector<ICCProfileInfo> named(const std::vector<std::string>& names) {
  std::vector<ICCProfileInfo> r;
  // No such file exists. The folder part carries no model number, because folder names count in
  // printer matching too.
  for (const auto& n : names) r.push_back({n, "/profiles/" + n + ".icc"});
  return r;
}

class ICCCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testsupport::temporaryHome() / "local";
    user = testsupport::temporaryHome() / "user";
    fs::create_directories(local);
    fs::create_directories(user);
    // Starting from the current roots leaves the other folders as they were.
    auto roots = platform::DriverRoots::current();
    roots.localColorProfiles = local;
    roots.userColorProfiles = user;
    platform::DriverRoots::setCurrent(roots);
  }
  void TearDown() override { platform::DriverRoots::reset(); }

  // Profiles made with LittleCMS and checked with iccdump.
  void install(const std::string& fixture, const fs::path& as) {
    // The target may lie in a subfolder that does not exist yet. copy_file() throws if the target
    // itself is already there, so installed names must be new.
    fs::create_directories(as.parent_path());
    fs::copy_file(testsupport::fixturesDir() / "sorvanerip/icc" / fixture, as);
  }

  fs::path local, user;
};

}  // namespace

TEST_F(ICCCatalogTest, ListsPrinterRGBProfilesOnlySortedByName) {
  install("printer-rgb.icc", local / "b SC-P900 Premium Luster.icc");
  install("printer-gray.icc", local / "Gray Printer.icc");
  install("printer-cmyk.icc", local / "CMYK Printer.icc");
  install("monitor-rgb.icc", user / "Monitor.icc");
  install("printer-rgb.icc", user / "P900" / "A Baryta.ICM");
  // Hidden folders and hidden files are both skipped, even with a valid profile inside.
  install("printer-rgb.icc", user / ".hidden" / "Hidden.icc");
  install("printer-rgb.icc", user / ".Hidden.icc");
  install("printer-rgb.icc", user / "Not a profile.txt");
  std::ofstream(user / "Short.icc") << "prtr";
  // Like the 4 bytes above, 40 bytes are less than the 128-byte header of an ICC profile, so the
  // file must be passed over quietly.
  std::ofstream(user / "Garbage.icc") << std::string(40, '\xff');
  // Differs from the first profile only in case. Both stay in the list, the one from the local
  // folder first.
  install("printer-rgb.icc", user / "b sc-p900 premium luster.icc");

  const auto profiles = ICCProfileInfo::installedPrinterProfiles();
  EXPECT_EQ(names(profiles),
            (std::vector<std::string>{"A Baryta", "b SC-P900 Premium Luster", "b sc-p900 premium luster"}));
  EXPECT_EQ(profiles[1].path, (local / "b SC-P900 Premium Luster.icc").string());
  // The folder named after the printer makes its profile match.
  EXPECT_EQ(names(ICCProfileInfo::profilesMatchingPrinter("EPSON P900", profiles)).size(), 3u);
}

TEST_F(ICCCatalogTest, MissingFoldersGiveNothing) {
  // SetUp made a folder here, and a file cannot be opened in its place until it is gone.
  fs::remove_all(local);
  std::ofstream(local) << "a file where the folder should be";
  fs::remove_all(user);
  EXPECT_TRUE(ICCProfileInfo::installedPrinterProfiles().empty());
}

TEST(ICCProfileInfo, ModelTokens) {
  const auto tokens = ICCProfileInfo::modelTokens("EPSON SC-P900 Series");
  EXPECT_EQ(tokens.size(), 4u);
  // Up to four letters before the number are kept, with spaces and hyphens ignored: EPSONSCP900
  // gives NSCP900, then shorter forms down to P900. The set below leaves the order of the rest
  // open.
  EXPECT_EQ(tokens[0], "NSCP900");
  EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()),
            (std::set<std::string>{"NSCP900", "SCP900", "CP900", "P900"}));
  // A number is cut to four digits, and a name without digits has no token.
  EXPECT_EQ(ICCProfileInfo::modelTokens("12345"), std::vector<std::string>{"1234"});
  EXPECT_TRUE(ICCProfileInfo::modelTokens("Stylus Photo R").empty());
  EXPECT_TRUE(ICCProfileInfo::modelTokens("").empty());
  EXPECT_EQ(ICCProfileInfo::normalizedKey("SC-P900 ß é_1"), "SCP900ßé1");
}

TEST(ICCProfileInfo, MatchesPrintersByModelToken) {
  // The text P900 also occurs in SC-P9000, so a plain substring search would pick both; the model
  // number has to agree in full.
  const auto profiles = named({"SC-P900 Premium Luster", "SC-P9000 Velvet", "SC-P800 Baryta", "Canon 1000"});
  for (const char* printer : {"EPSON SC-P900 Series", "P900", "SCP900"})
    EXPECT_EQ(names(ICCProfileInfo::profilesMatchingPrinter(printer, profiles)),
              std::vector<std::string>{"SC-P900 Premium Luster"})
        << printer;
  EXPECT_EQ(names(ICCProfileInfo::profilesMatchingPrinter("Epson SC-P9000", profiles)),
            std::vector<std::string>{"SC-P9000 Velvet"});
  EXPECT_TRUE(ICCProfileInfo::profilesMatchingPrinter("Office Laser", profiles).empty());
}

TEST(ICCProfileInfo, MatchesPapersByEveryWord) {
  const auto profiles = named({"P900 Premium Luster", "P900 Luster", "Luster Premium 2", "Velvet"});
  // Text without a word sets no condition and returns the whole list, whereas a printer name
  // without a model token matches nothing.
  EXPECT_EQ(names(ICCProfileInfo::profilesMatchingPaper(" \t-- ", profiles)), names(profiles));
  EXPECT_EQ(names(ICCProfileInfo::profilesMatchingPaper("luster premium", profiles)),
            (std::vector<std::string>{"P900 Premium Luster", "Luster Premium 2"}));
}
