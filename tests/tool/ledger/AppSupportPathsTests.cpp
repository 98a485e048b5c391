/*
 * Checks where the ledger's folders and files live below the platform's application support
 * directory, and which of those paths depend on the bundle identifier. The identifier is static
 * state shared by the tests: it is turned into a slug, and the slug picks the application's own
 * folder. The tests that set it therefore clear it again before they end.
 */
#include "main/ledger/AppSupportPaths.hpp"

#include "main/commands/LedgerLocation.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(AppSupportPaths, BrandFolderSitsInApplicationSupportAndIsNotCreated) {
  const auto support = platform::applicationSupportDirectory();
  // Starts without the folder, so the checks below show that the support directory is made again
  // while the brand folder inside it is not.
  std::filesystem::remove_all(support);
  EXPECT_EQ(AppSupportPaths::brandDirectory(), support / "Velinor");
  EXPECT_TRUE(std::filesystem::is_directory(support));
  EXPECT_FALSE(std::filesystem::exists(support / "Velinor"));
  EXPECT_EQ(AppSupportPaths::logsDirectory(), support / "Velinor" / "Unknown" / "Logs");
  EXPECT_EQ(AppSupportPaths::logsDirectory(), AppSupportPaths::logsDirectory());
  EXPECT_EQ(AppSupportPaths::sharedDensityDirectory(), support / "Velinor" / "Resources" / "density");
  EXPECT_EQ(AppSupportPaths::databaseURL(), support / "Velinor" / "Unknown" / "profiles.sqlite");
  EXPECT_EQ(LedgerLocation::defaultLedgerPath(), (support / "Velinor" / "SorvaneLightroom-ledger.sqlite").string());
}

TEST(AppSupportPaths, SlugsComeFromTheBundleIdentifier) {
  // The slug is the last non-empty part between dots: "org.example.Tool." gives "Tool" despite the
  // trailing dot, and "..." has no such part, so it falls back to "Unknown".
  const struct {
    std::optional<std::string> identifier;
    const char* slug;
  } cases[] = {{std::nullopt, "Unknown"},      {"", "Unknown"},           {"...", "Unknown"},
               {"org.example.Tool.", "Tool"}, {"org..example", "example"}, {"com.Ferrowind.Velinor", "Velinor"}};
  for (const auto& c : cases) {
    AppSupportPaths::setBundleIdentifier(c.identifier);
    EXPECT_EQ(AppSupportPaths::variantSlug(), c.slug) << c.identifier.value_or("none");
  }
  AppSupportPaths::setBundleIdentifier("com.Ferrowind.SorvaneDN");
  // This slug's folder sits directly under application support, whereas the "Unknown" folder sits
  // inside the brand folder.
  EXPECT_EQ(AppSupportPaths::appDirectory(), platform::applicationSupportDirectory() / "SorvaneDN");
  EXPECT_EQ(AppSupportPaths::logsDirectory(), platform::applicationSupportDirectory() / "SorvaneDN" / "Logs");
  // Cleared because other tests expect the paths that belong to an absent identifier.
  AppSupportPaths::setBundleIdentifier(std::nullopt);
}

TEST(AppSupportPaths, ChromeProfilesShareTheApplicationsFolder) {
  // Whatever edition the process reports, profiles land where the application keeps them.
  for (const std::optional<std::string>& identifier : {std::optional<std::string>(), std::optional<std::string>("org.example.Tool")}) {
    AppSupportPaths::setBundleIdentifier(identifier);
    EXPECT_EQ(AppSupportPaths::profilesDirectory(), shared::SorvaneChromeProfileLibrary::profilesFolder());
  }
  AppSupportPaths::setBundleIdentifier(std::nullopt);
  EXPECT_EQ(AppSupportPaths::profilesDirectory(),
            platform::applicationSupportDirectory() / "Velinor" / "Studio" / "profiles");
}

TEST(AppSupportPaths, AFileInTheWayMakesEveryCreatingOperationFail) {
  const auto support = platform::applicationSupportDirectory();
  std::filesystem::create_directories(support);
  // A plain file takes the brand folder's place, so no directory can exist below it.
  // brandDirectory still returns the path, while the calls that need a folder there come back
  // empty instead of throwing.
  platform::writeFileAtomically(support / "Velinor", std::string_view("not a folder"));
  EXPECT_EQ(AppSupportPaths::brandDirectory(), support / "Velinor");
  EXPECT_FALSE(AppSupportPaths::appDirectory());
  EXPECT_FALSE(AppSupportPaths::sharedResourcesDirectory());
  EXPECT_FALSE(AppSupportPaths::databaseURL());
}

}  // namespace
}  // namespace tool
