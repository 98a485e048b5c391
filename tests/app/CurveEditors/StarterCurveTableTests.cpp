#include "VelinorApp/CurveEditors/StarterCurveTable.hpp"
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveEditors/QuadEditorWindowRules.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace fs = std::filesystem;
using app::StarterCurveTable;

TEST(StarterCurveTable, LooksUpByGroupAndProcess) {
  struct Case {
    std::string model, process, starter;
    std::optional<std::string> test;
    bool gravure;
  };
  const Case cases[] = {
      {"P700/P900", "Gelatin Silver Chloride/Azo/Lupex", "P700-standard.quad", "P700-P900-Lodima-Blocking-Test.quad", false},
      {"x900", "Gelatin Silver Chloride/Azo/Lupex", "P9000-AgCl.quad", "x900-Standard-Blocking-Test-v2.quad", false},
      {"P600/P800", "PZP DTP Photogravure", "gravure-8chan-MK-PK-WtDg.quad", "gravure-8chan-OpenBite-MK-PK.quad", true},
      {"P700/P900", "PZP DTP Photogravure", "gravure-10chan-MK-PK-WtDg.quad", "gravure-Px00-OpenBite-MK-PK.quad", true},
      {"P5000/P7000/P9000", "Gelatin Silver Bromide/MultiGrade", "x900-AgBr.quad", "x900-IlfordMG-Blocking-Test.quad", false},
      // A process not in the table is the standard one.
      {"P4000/P6000/P8000", "Salt Print", "x800-x880-standard.quad", "x800-Standard-Blocking-Test-v2.quad", false},
      // A model outside the groups (compared exactly) keeps the set-up.
      {"p700/p900", "DTP Photogravure", "x800-x880-standard.quad", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto choice = StarterCurveTable::lookUp(c.model, c.process);
    EXPECT_EQ(choice.starterCurve, c.starter) << c.model << " " << c.process;
    EXPECT_EQ(choice.testCurve, c.test) << c.model << " " << c.process;
    EXPECT_EQ(choice.photogravure, c.gravure) << c.model << " " << c.process;
  }
  EXPECT_EQ(StarterCurveTable::blockingCurves().size(), 12u);
  EXPECT_EQ(StarterCurveTable::blockingCurves()[11], "P700-P900-Standard-Blocking-Test.quad");
  const std::vector<std::string> names{"PtPd", "Cyanotype", "AgCl", "MG", "DTP", "DTP", "Standard", "Standard"};
  for (int i = -1; i < 8; ++i) EXPECT_EQ(StarterCurveTable::suggestedName(i), i < 0 ? "Standard" : names[std::size_t(i)]);
}

TEST(StarterCurveTable, ResourcesAreSinglePlainFileNames) {
  const fs::path folder = testsupport::temporaryHome() / "res";
  platform::createDirectories(folder / "sub");
  platform::writeFileAtomically(folder / "a.quad", "x");
  platform::writeFileAtomically(testsupport::temporaryHome() / "outside.quad", "x");
  EXPECT_EQ(StarterCurveTable::resource(folder, "a.quad"), folder / "a.quad");
  for (const char* name : {"", "sub", "../outside.quad", "sub/../a.quad", "missing.quad", ".."})
    EXPECT_FALSE(StarterCurveTable::resource(folder, name)) << name;
  EXPECT_FALSE(StarterCurveTable::resource({}, "a.quad"));
}

// Every curve the editor names ships with the program as a placeholder
// .quad in its printer group's channel layout.
TEST(StarterCurveTable, EveryNamedCurveShipsInItsGroupsLayout) {
  const fs::path folder = fs::path(VELINOR_BINARY_DIR) / "share" / "velinor";
  const auto names = StarterCurveTable::allResources();
  EXPECT_EQ(names.size(), 33u);
  for (const auto& name : names) {
    const auto file = StarterCurveTable::resource(folder, name);
    ASSERT_TRUE(file) << name;
    const auto document = app::QuadDataFile::read(*file);
    ASSERT_TRUE(document) << name;
    ASSERT_TRUE(app::isCompleteCurveSet(document->inputQuadCurveArray)) << name;
    std::size_t channels = 8;
    std::string last = "# LLK Curve";
    if (name.starts_with("P700") || name.starts_with("gravure-Px00")) {
      channels = 10;
      last = "# MK Curve";
    } else if (name.starts_with("P9000") || name.starts_with("x900") || name.starts_with("gravure-10chan")) {
      channels = 10;
      last = "# GR Curve";
    }
    ASSERT_EQ(document->inkList.size(), channels) << name;
    EXPECT_EQ(document->inkList.back(), last) << name;
    EXPECT_NE(document->quadNotes.value_or("").find("Placeholder"), std::string::npos) << name;
    const double readout = app::blackReadout(*document->inputQuadCurveArray, channels == 10 && last == "# MK Curve");
    EXPECT_GT(readout, 0.5) << name;
    EXPECT_LE(readout, 1.0) << name;
  }
}

}  // namespace
