/*
 * Tests how shipped charts are seeded into the user's library folder, and how charts are listed,
 * added and recognised. The fixture points the application at a small resources folder and bundle
 * version "1.0". Seeding compares that version with the one recorded in the user defaults: a
 * different version copies the charts, while the same version at most replaces unchanged copies of
 * charts that have since changed. Tests therefore arrange files and defaults first, call
 * seedLibraryIfNeeded(), then judge the result by file contents.
 */
#include "VelinorApp/Shell/TestChartLibrary.hpp"

#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "platform/core/UserDefaults.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing chart shows up as a content
// mismatch, not an exception.
std::string text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces existing content, so it also serves to edit a file. The temporary stream closes at the
// end of its statement, so the bytes are on disk on return.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::vector<std::string> names(const std::vector<TestChartLibrary::Chart>& charts) {
  std::vector<std::string> out;
  for (const auto& chart : charts) out.push_back(chart.name);
  return out;
}

class ChartLibraryTest : public ::testing::Test {
 protected:
  fs::path resources = testsupport::temporaryHome() / "share/velinor";
  void SetUp() override {
    ApplicationBundle::setResourcesFolder(resources);
    ApplicationBundle::setBundleVersion("1.0");
    // Each file contains "v1 " plus its own name, which lets later checks tell a seeded copy from
    // a user's file.
    for (const char* name : {"Step 10.tif", "Step 2.tif", "Ink_Seperation Target.png", "Step 2.ti1", "wedge-reference.json"})
      write(resources / "TestCharts" / name, std::string("v1 ") + name);
  }
  // The overrides are static and outlive the fixture object, so they are cleared for the tests
  // that follow.
  void TearDown() override {
    ApplicationBundle::setResourcesFolder(std::nullopt);
    ApplicationBundle::setBundleVersion(std::nullopt);
  }
  fs::path library() { return *TestChartLibrary::libraryFolderURL(); }
};

}  // namespace

// The stages build on each other: first seeding at 1.0, a repeat at 1.0, then 2.0 with a failing
// copy and a retry. Each relies on the files and recorded version the previous one left.
TEST_F(ChartLibraryTest, SeedingFollowsTheBundleVersionAndKeepsWhatIsNotOurs) {
  write(library() / "step 2.TIF.notes", "mine");
  write(library() / "Step 10.tif", "a file of my own");
  write(library() / "Ink_Seperation Target.png", "v1 Ink_Seperation Target.png");  // same bytes: stays
  // Comparing contents could not reveal a rewrite with the same bytes; an unchanged modification
  // time does.
  const auto before = fs::last_write_time(library() / "Ink_Seperation Target.png");
  TestChartLibrary::seedLibraryIfNeeded();
  EXPECT_EQ(text(library() / "Step 10.tif"), "v1 Step 10.tif");
  EXPECT_EQ(text(library() / "Step 2.ti1"), "v1 Step 2.ti1");  // companions are seeded too
  EXPECT_EQ(fs::last_write_time(library() / "Ink_Seperation Target.png"), before);
  EXPECT_EQ(text(library() / "step 2.TIF.notes"), "mine");
  // The user's own "Step 10.tif" went to the trash, not away.
  bool trashed = false;
  // Matches on "Trash" in the path and on the content, so the file may have any name or depth
  // inside the trash.
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::temporaryHome()))
    trashed = trashed || (entry.is_regular_file() && entry.path().string().find("Trash") != std::string::npos &&
                          text(entry.path()) == "a file of my own");
  EXPECT_TRUE(trashed);
  EXPECT_EQ(platform::UserDefaults::standard().stringValue(TestChartLibrary::seedVersionKey), "1.0");

  // The same version copies nothing, even over a deleted chart.
  fs::remove(library() / "Step 2.tif");
  TestChartLibrary::seedLibraryIfNeeded();
  EXPECT_FALSE(fs::exists(library() / "Step 2.tif"));
  const auto charts = TestChartLibrary::builtInCharts();
  // Numbers sort by value: plain text order would put "Step 10" before "Step 2". The .ti1 and
  // .json files are not listed as charts.
  EXPECT_EQ(names(charts), (std::vector<std::string>{"Ink_Seperation Target", "Step 2", "Step 10"}));
  // Location is decided per chart: the deleted Step 2 falls back to the resources while Step 10
  // still comes from the library.
  EXPECT_EQ(charts[1].url, resources / "TestCharts/Step 2.tif");  // from the resources now
  EXPECT_EQ(charts[2].url, library() / "Step 10.tif");
  EXPECT_TRUE(charts[0].isCalibrationTarget);

  // A new version brings everything back; a copy that fails leaves the
  // version unrecorded, so the next launch tries again.
  ApplicationBundle::setBundleVersion("2.0");
  write(resources / "TestCharts/Step 2.tif", "v2");
  // The link points to a file that does not exist, so copying Broken.tif fails.
  fs::create_symlink(resources / "TestCharts/gone.tif", resources / "TestCharts/Broken.tif");
  TestChartLibrary::seedLibraryIfNeeded();
  // One failed copy does not keep the other charts from being updated.
  EXPECT_EQ(text(library() / "Step 2.tif"), "v2");
  EXPECT_EQ(platform::UserDefaults::standard().stringValue(TestChartLibrary::seedVersionKey), "1.0");
  fs::remove(resources / "TestCharts/Broken.tif");
  TestChartLibrary::seedLibraryIfNeeded();
  EXPECT_EQ(platform::UserDefaults::standard().stringValue(TestChartLibrary::seedVersionKey), "2.0");

  ApplicationBundle::setBundleVersion("");
  EXPECT_EQ(ApplicationBundle::bundleVersion(), "0");
}

TEST_F(ChartLibraryTest, NewChartsWithinAVersionReplaceOnlyOurOwnUnchangedCopies) {
  // A library seeded by an earlier build of this version: its ink separation
  // target as that build shipped it, its .ti1 edited by the user.
  auto& defaults = platform::UserDefaults::standard();
  // Recording the current version beforehand keeps seeding from doing the full copy a new version
  // gets.
  defaults.setString(TestChartLibrary::seedVersionKey, "1.0");
  const fs::path earlier = testsupport::fixturesDir() / "testcharts/earlier-ink-separation-target.ti2";
  fs::copy_file(earlier, library() / "Ink Separation Target.ti2");
  write(library() / "Ink Separation Target.ti1", "my own notes");
  write(resources / "TestCharts/Ink Separation Target.ti2", "ten strips");
  write(resources / "TestCharts/Ink Separation Target.ti1", "ten strips, device values");
  TestChartLibrary::seedLibraryIfNeeded();
  EXPECT_EQ(text(library() / "Ink Separation Target.ti2"), "ten strips");
  EXPECT_EQ(text(library() / "Ink Separation Target.ti1"), "my own notes");
  EXPECT_FALSE(fs::exists(library() / "Step 10.tif"));  // listed from the resources, not copied
  // Replacing our own unchanged copy leaves nothing in the trash, unlike the user's file in the
  // test above.
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::temporaryHome()))
    EXPECT_EQ(entry.path().string().find("Trash"), std::string::npos) << entry.path();

  // A chart changed again replaces the copy seeded before, and still not
  // the user's file.
  write(resources / "TestCharts/Ink Separation Target.ti2", "ten strips, laid out again");
  // The library now holds "ten strips", written by the previous call, so recognising it as ours
  // depends on what that call recorded.
  TestChartLibrary::seedLibraryIfNeeded();
  EXPECT_EQ(text(library() / "Ink Separation Target.ti2"), "ten strips, laid out again");
  EXPECT_EQ(text(library() / "Ink Separation Target.ti1"), "my own notes");
  EXPECT_EQ(defaults.stringValue(TestChartLibrary::seedVersionKey), "1.0");
}

// The step wedge an earlier build shipped laid out for A4 (too tall for a
// Letter sheet): its unchanged copy gives way to the shipped chart within the
// same version, an edited copy stays.
TEST_F(ChartLibraryTest, TheEarlierA4WedgeGivesWayToTheShippedOne) {
  const fs::path shipped = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts";
  ApplicationBundle::setResourcesFolder(fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources");
  struct Case {
    std::string copy;
    std::string afterwards;
  };
  const std::string earlier = text(testsupport::fixturesDir() / "testcharts/earlier-step-wedge-21.tif");
  // The second copy is the earlier file with "edited" appended: same name, different bytes, so it
  // counts as the user's and must survive.
  const std::vector<Case> cases{{earlier, text(shipped / "Step Wedge 21.tif")},
                                {earlier + "edited", earlier + "edited"}};
  for (const auto& c : cases) {
    auto& defaults = platform::UserDefaults::standard();
    // Both defaults are set again in each pass, so the second case does not start from what the
    // first seeding recorded.
    defaults.setString(TestChartLibrary::seedVersionKey, "1.0");
    defaults.setString(TestChartLibrary::chartSetKey, "the charts of an earlier build");
    write(library() / "Step Wedge 21.tif", c.copy);
    TestChartLibrary::seedLibraryIfNeeded();
    // Compared as a bool, with only the size printed, so a failure does not dump whole images into
    // the log.
    EXPECT_EQ(text(library() / "Step Wedge 21.tif") == c.afterwards, true) << c.copy.size();
  }
}

TEST_F(ChartLibraryTest, UserChartsAddingAndTheTests) {
  write(library() / "STEP 2.TIF", "mine, same name as a shipped chart");
  write(library() / "My Wedge.png", "mine");
  write(library() / "Notes.txt", "mine");
  // STEP 2.TIF is left out because it matches a shipped chart when case is ignored, and Notes.txt
  // because it is not a chart.
  EXPECT_EQ(names(TestChartLibrary::userCharts()), std::vector<std::string>{"My Wedge"});

  const fs::path elsewhere = testsupport::temporaryHome() / "Desktop";
  write(elsewhere / "Gravure 7.tiff", "new");
  write(elsewhere / "My Wedge.png", "newer");
  const auto added = TestChartLibrary::addCharts({elsewhere / "Gravure 7.tiff", elsewhere / "My Wedge.png",
                                                  library() / "My Wedge.png", elsewhere / "missing.png"});
  // Four inputs give three results: the missing file is dropped, and the one already in the
  // library is returned where it lies. The clashing name replaces the library's copy, hence
  // "newer" below.
  EXPECT_EQ(added, (std::vector<fs::path>{library() / "Gravure 7.tiff", library() / "My Wedge.png", library() / "My Wedge.png"}));
  EXPECT_EQ(text(library() / "My Wedge.png"), "newer");
  EXPECT_EQ(names(TestChartLibrary::userCharts()), (std::vector<std::string>{"Gravure 7", "My Wedge"}));

  struct Case {
    fs::path file;
    bool chart;
  };
  // Inside the library any .tif counts. Elsewhere the full name must match a shipped chart,
  // ignoring case: "STEP 10.TIF" matches "Step 10.tif", but "step 10.PNG" does not.
  const std::vector<Case> cases{
      {library() / "Anything.tif", true},
      {elsewhere / "step 10.PNG", false},
      {elsewhere / "STEP 10.TIF", true},
      {elsewhere / "Step 10.jpg", false},
      {library() / "Anything.jpg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TestChartLibrary::isTestChart(c.file), c.chart) << c.file;

  // Case, separators and surrounding text do not matter, and the spelling "Seperation" is accepted
  // as well.
  for (const char* name : {"Ink_Seperation Target", "INK SEPARATION 1", "MyInkSeparationChart", "ink-separation.v2"})
    EXPECT_TRUE(TestChartLibrary::isInkSeparationChart(name)) << name;
  for (const char* name : {"Ink Sep", "Step Wedge 21", ""}) EXPECT_FALSE(TestChartLibrary::isInkSeparationChart(name)) << name;
}

TEST_F(ChartLibraryTest, WithoutATestChartsFolderTheResourcesThemselvesAreLooked) {
  fs::remove_all(resources / "TestCharts");
  write(resources / "Wedge.TIF", "x");
  write(resources / "Wedge.ti2", "x");
  write(resources / "Paper-Reference.json", "x");
  write(resources / "readme.txt", "x");
  const auto files = TestChartLibrary::resourceChartFiles();
  // Companion and reference files are included here, unlike in builtInCharts(); readme.txt is not.
  EXPECT_EQ(files, (std::vector<fs::path>{resources / "Paper-Reference.json", resources / "Wedge.TIF", resources / "Wedge.ti2"}));
  // An empty TestCharts folder is a folder with no charts.
  fs::create_directories(resources / "TestCharts");
  // The fallback depends on the folder being absent, not empty: Wedge.TIF still lies in the
  // resources but is no longer returned.
  EXPECT_TRUE(TestChartLibrary::resourceChartFiles().empty());
}
