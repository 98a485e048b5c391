#include "VelinorApp/ProfileLibrary/ProfileLibraryCatalog.hpp"

#include "tests/app/ProfileLibrary/LibraryFixture.hpp"
#include "tests/support/FifoWatchdog.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>



namespace {

using app::ProfileLibraryCatalog;
using Kind = ProfileLibraryCatalog::EntryKind;
namespace lib = librarytest;

std::vector<std::string> titles(const ProfileLibraryCatalog& catalog) {
  std::vector<std::string> result;
  for (const auto& row : catalog.rows()) result.push_back(row.isGroup() ? "# " + row.title : row.entry->displayName());
  return result;
}

ProfileLibraryCatalog::Entry entryNamed(const ProfileLibraryCatalog& catalog, const std::string& name) {
  for (const auto& row : catalog.rows())
    if (row.entry && row.entry->displayName() == name) return *row.entry;
  ADD_FAILURE() << "no entry " << name;
  return {};
}

TEST(ProfileLibraryCatalog, EmptyLibraryShowsTheHint) {
  ProfileLibraryCatalog catalog;
  catalog.reload();
  EXPECT_TRUE(catalog.rows().empty());
  const auto detail = catalog.detail(std::nullopt);
  EXPECT_EQ(detail.kind, "Library is empty \u2014 save a preset from Advanced Toning or the linearization screen");
  EXPECT_FALSE(detail.useInLayoutEnabled);
}

TEST(ProfileLibraryCatalog, GroupsComeInTheirOrderWithEntriesSortedByName) {
  lib::text("b.vln", "{}");
  lib::text("A.vln", "{}");
  lib::text("c.vln", "{}");
  lib::chromeProfile("Unassigned", std::nullopt);
  lib::chromeProfile("Blank", std::string());
  lib::chromeProfile("Z1", std::string("Zeta"));
  lib::chromeProfile("E1", std::string("epson 3880"));
  lib::chromeProfile("C1", std::string("Canon PRO-1000"), shared::SorvaneChromeProfile::Kind::quad);
  lib::process("Test.SDN");
  lib::component("Carbon.vlnc");
  lib::text("Test.vlnx", "{}");
  lib::text("Broken.sdn", "{\"version\": 2}");
  lib::text("Broken.vlnc", "not json");
  lib::text("Broken.sch", "[]");
  lib::text(".hidden.vln", "{}");

  ProfileLibraryCatalog catalog;
  catalog.reload();
  EXPECT_EQ(titles(catalog), (std::vector<std::string>{
                                 "# V3 Toning Profiles", ".hidden", "A", "b", "c",
                                 "# Toner Presets \u2014 Canon PRO-1000", "C1",
                                 "# Toner Presets \u2014 epson 3880", "E1",
                                 "# Toner Presets \u2014 Zeta", "Z1",
                                 "# Toner Presets \u2014 No printer assigned", "Blank", "Unassigned",
                                 "# Linearization Processes (.sdn)", "Test",
                                 "# Components (.vlnc)", "Carbon"}));
  EXPECT_EQ(entryNamed(catalog, "C1").kind, Kind::schQuad);
  EXPECT_EQ(entryNamed(catalog, "E1").kind, Kind::schCorrection);
  EXPECT_EQ(catalog.entryAt(0), std::nullopt);
  EXPECT_EQ(catalog.entryAt(-1), std::nullopt);
  EXPECT_EQ(catalog.entryAt(1000), std::nullopt);
}

// A reload keeps what it decoded before only while the file stays as it was:
// a file rewritten, spoilt, removed or added shows as it now is.
TEST(ProfileLibraryCatalog, ReloadFollowsEveryChangedFile) {
  lib::chromeProfile("Kept", std::string("Printer A"));
  lib::chromeProfile("Moved", std::string("Printer A"));
  lib::process("Spoilt.sdn");
  lib::process("Gone.sdn");
  ProfileLibraryCatalog catalog;
  catalog.reload();
  catalog.reload();
  EXPECT_EQ(titles(catalog), (std::vector<std::string>{"# Toner Presets \u2014 Printer A", "Kept", "Moved",
                                                       "# Linearization Processes (.sdn)", "Gone", "Spoilt"}));

  lib::chromeProfile("Moved", std::string("Printer B"));
  lib::text("Spoilt.sdn", "{\"version\": 2}");
  std::filesystem::remove(lib::folder() / "Gone.sdn");
  lib::component("New.vlnc", 3);
  catalog.reload();
  EXPECT_EQ(titles(catalog), (std::vector<std::string>{"# Toner Presets \u2014 Printer A", "Kept",
                                                       "# Toner Presets \u2014 Printer B", "Moved",
                                                       "# Components (.vlnc)", "New"}));
  EXPECT_EQ(entryNamed(catalog, "New").componentQuad.value_or(std::vector<std::vector<double>>{}).size(), 3u);
  EXPECT_EQ(entryNamed(catalog, "Kept").sch->printer, "Printer A");
}

TEST(ProfileLibraryCatalog, DetailsFollowTheEntryKind) {
  lib::component("Carbon.vlnc");
  lib::process("Plain.sdn");
  lib::process("Empty note.sdn", std::string());
  lib::chromeProfile("Quad", std::string("P900"), shared::SorvaneChromeProfile::Kind::quad);
  ProfileLibraryCatalog catalog;
  catalog.reload();

  auto detail = catalog.detail(entryNamed(catalog, "Carbon"));
  EXPECT_EQ(detail.kind, "Component (.vlnc)");
  EXPECT_EQ(detail.summary, "7 ink channels");
  EXPECT_EQ(detail.notes, "Warm carbon");
  ASSERT_EQ(detail.labs.size(), 1u);
  EXPECT_EQ(detail.labs[0].L, 50);
  EXPECT_EQ(detail.labs[0].b, 2);
  EXPECT_EQ(detail.quad.size(), 7u);
  EXPECT_EQ(detail.quadInks, (std::vector<std::string>{"K", "LK"}));
  // Only chrome profiles can go to the print layout.
  EXPECT_FALSE(detail.useInLayoutEnabled);

  detail = catalog.detail(entryNamed(catalog, "Plain"));
  EXPECT_EQ(detail.kind, "Linearization process (.sdn)");
  EXPECT_EQ(detail.summary, "Arches  \u00B7  from wedge.txt");
  EXPECT_EQ(detail.notes, "Open in the linearization screen to continue editing.");
  EXPECT_EQ(detail.correction.size(), 256u);
  EXPECT_TRUE(detail.quad.empty());
  EXPECT_EQ(detail.labs.size(), 2u);
  EXPECT_EQ(catalog.detail(entryNamed(catalog, "Empty note")).notes, "");

  detail = catalog.detail(entryNamed(catalog, "Quad"));
  EXPECT_EQ(detail.kind, "Toner preset \u2014 QTR quad");
  EXPECT_EQ(detail.summary, "P900  \u00B7  2026-01-02T03:04:05Z  \u00B7  from Profile4");
  EXPECT_EQ(detail.quad.size(), 2u);
  EXPECT_EQ(detail.quadInks, (std::vector<std::string>{"# K Curve", "# LK Curve"}));
  EXPECT_TRUE(detail.correction.empty());
  EXPECT_TRUE(detail.useInLayoutEnabled);
  EXPECT_EQ(detail.name, "Quad");
  EXPECT_EQ(catalog.detail(std::nullopt).kind, "No selection");
}

TEST(ProfileLibraryCatalog, ChromeProfileCurveLineAndEmptyQuadFallBack) {
  auto entry = ProfileLibraryCatalog::Entry{};
  entry.url = "/nowhere/Named.sch";
  entry.kind = Kind::schQuad;
  shared::SorvaneChromeProfile sch;
  sch.profileName = "P";
  sch.kind = shared::SorvaneChromeProfile::Kind::quad;
  sch.curveName = "";
  sch.quadCurves = std::vector<std::vector<double>>{};
  sch.correctionCurve = std::vector<double>{0, 100};
  entry.sch = sch;
  ProfileLibraryCatalog catalog;
  auto detail = catalog.detail(entry);
  EXPECT_EQ(detail.summary, "from P  \u00B7  curve \u201C\u201D");
  EXPECT_TRUE(detail.quad.empty());
  EXPECT_EQ(detail.correction, (std::vector<double>{0, 100}));
  entry.sch->curveName.reset();
  EXPECT_EQ(catalog.detail(entry).summary, "from P");
}

TEST(ProfileLibraryCatalog, ToningPreviewsReadBothLayoutsAndFollowTheFile) {
  const auto plain = lib::text("Plain.vln", R"({"inkComponents": [{"name": "K", "channels": [[0, 1000], [0, 500]]}]})");
  const auto listed = lib::text("Listed.vln",
                                R"({"inkList": ["K", "LK", "LLK"], "inkComponents": [{"channels": [[0, 9]]}]})");
  const auto editor = lib::text(
      "Editor.vln",
      R"({"profileName": "Mine", "VLNInkComponents": {"b": {"inkList": ["K"], "quad": [[5, 6]], "lab": []},)"
      R"( "a": {"inkList": ["K", "LK"], "quad": [[1, 2], [3, 4]], "lab": [[50, 0, 0]]}}})");
  const auto noChannels = lib::text("Empty.vln", R"({"inkComponents": [{"channels": []}]})");
  const auto wrongType = lib::text("Wrong.vln", R"({"inkList": "K", "inkComponents": [{"channels": [[1]]}]})");
  ProfileLibraryCatalog catalog;
  catalog.reload();

  auto detail = catalog.detail(entryNamed(catalog, "Plain"));
  EXPECT_EQ(detail.kind, "V3 toning profile");
  EXPECT_NE(detail.summary.find("modified "), std::string::npos);
  EXPECT_NE(detail.summary.find("  \u00B7  0-channel \u00B7 K component shown"), std::string::npos) << detail.summary;
  EXPECT_EQ(detail.quad.size(), 2u);
  EXPECT_EQ(detail.notes, "Open from the Advanced Toning screen to blend and print.");
  EXPECT_FALSE(detail.useInLayoutEnabled);

  EXPECT_EQ(catalog.preview(listed)->inkList.size(), 3u);
  const auto fromEditor = catalog.preview(editor);
  ASSERT_TRUE(fromEditor.has_value());
  EXPECT_EQ(fromEditor->inkList, (std::vector<std::string>{"K", "LK"}));
  EXPECT_EQ(fromEditor->kChannels, (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(catalog.preview(noChannels), std::nullopt);
  EXPECT_EQ(catalog.preview(wrongType), std::nullopt);
  // A file without a preview shows only its date line.
  detail = catalog.detail(entryNamed(catalog, "Empty"));
  EXPECT_EQ(detail.summary.rfind("modified ", 0), 0u);
  EXPECT_EQ(detail.summary.find("\u00B7"), std::string::npos);
  EXPECT_TRUE(detail.quad.empty());

  // A changed file is read again, also when its size stays the same.
  ASSERT_EQ(catalog.preview(plain)->kChannels[0][1], 1000);
  const auto written = std::filesystem::last_write_time(plain);
  platform::writeFileAtomically(plain, R"({"inkComponents": [{"name": "K", "channels": [[0, 2000], [0, 500]]}]})");
  std::filesystem::last_write_time(plain, written + std::chrono::seconds(1));
  EXPECT_EQ(catalog.preview(plain)->kChannels[0][1], 2000);
}

}  // namespace

namespace {

// Files that are not files under library names: a FIFO nobody writes, a
// device without end, and a sparse file claiming a terabyte. The library
// lists its real entries and passes these by, without waiting on the FIFO.
TEST(ProfileLibraryCatalog, FilesThatAreNotFilesArePassedBy) {
  lib::chromeProfile("Real", std::string("epson 3880"));
  const auto fifo = lib::folder() / "x.sch";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", lib::folder() / "x.sdn");
  {
    const int fd = ::open((lib::folder() / "big.sdn").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
    ::close(fd);
  }
  testsupport::FifoWatchdog watchdog(fifo);
  ProfileLibraryCatalog catalog;
  catalog.reload();
  EXPECT_FALSE(watchdog.unblocked()) << "the library waited on a FIFO";
  EXPECT_EQ(titles(catalog), (std::vector<std::string>{"# Toner Presets \u2014 epson 3880", "Real"}));
}

}  // namespace
