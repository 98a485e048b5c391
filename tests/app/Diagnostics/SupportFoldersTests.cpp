/*
 * Checks how support folders are found and created on demand below the platform's application
 * support directory. Resources sits directly under Velinor, while logs and crash reports sit one
 * level deeper in the edition folder Studio, so a blocked edition folder leaves the shared base
 * usable.
 */
#include "VelinorApp/Diagnostics/SupportFolders.hpp"

#include "platform/core/Folders.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(SupportFolders, FirstCallCreatesTheWholeChain) {
  const fs::path support = platform::applicationSupportDirectory();
  // Starting without the directory makes the first lookup create every missing level itself.
  fs::remove_all(support);
  const auto logs = app::logsFolderURL();
  ASSERT_TRUE(logs);
  EXPECT_EQ(*logs, support / "Velinor" / "Studio" / "Logs");
  EXPECT_TRUE(fs::is_directory(*logs));
  EXPECT_EQ(app::crashReportsFolderURL(), support / "Velinor" / "Studio" / "CrashReports");
  EXPECT_EQ(app::crashReportsFolderURL(), support / "Velinor" / "Studio" / "CrashReports");
  EXPECT_EQ(app::ensureFolder({"Resources"}), support / "Velinor" / "Resources");
  EXPECT_EQ(app::ensureFolder({}), support / "Velinor");
  EXPECT_EQ(app::supportFolderURL({}), support / "Velinor" / "Studio");
  EXPECT_EQ(app::editionWord(), "Studio");
}

TEST(SupportFolders, ProfilesFolderIsTheOneTheToolUses) {
  EXPECT_EQ(app::profilesFolderURL(), shared::SorvaneChromeProfileLibrary::profilesFolder());
  EXPECT_TRUE(fs::is_directory(*app::profilesFolderURL()));
}

TEST(SupportFolders, AFileWhereTheEditionFolderBelongsGivesNothing) {
  const fs::path base = *app::applicationSupportBaseURL();
  // A plain file named Studio stops directories being made beneath it. Lookups below it come back
  // empty, yet its sibling Resources still resolves.
  diagnostics_test::writeText(base / "Studio", "not a folder");
  EXPECT_EQ(app::applicationSupportBaseURL(), base);
  EXPECT_FALSE(app::logsFolderURL());
  EXPECT_FALSE(app::crashReportsFolderURL());
  EXPECT_FALSE(app::profilesFolderURL());
  EXPECT_FALSE(app::supportFolderURL({}));
  EXPECT_TRUE(app::ensureFolder({"Resources"}));
}
