#include "VelinorApp/Diagnostics/SettingsNotice.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A settings file cut off in the middle, the application log, and an alert
// answered with OK.
struct SettingsNotice : ::testing::Test {
  static fs::path logsFolder() {
    const auto folder = testsupport::temporaryHome() / "Logs";
    fs::create_directories(folder);
    return folder;
  }
  fs::path logs = logsFolder();
  app::VLNLog log{logs};
  platform::ScriptedPresenter presenter;
  SettingsNotice() { presenter.answerAlert("OK"); }
  static void damage(const fs::path& file) {
    fs::create_directories(file.parent_path());
    platform::writeFileAtomically(file, std::string_view("{\"SheetLayoutMirrorNegatives\": tru"));
  }
};

TEST_F(SettingsNotice, AnUnreadableSettingsFileIsLoggedAndToldOnce) {
  const auto file = testsupport::temporaryHome() / "config" / "defaults.json";
  damage(file);

  platform::UserDefaults defaults(file);
  EXPECT_TRUE(app::SettingsNotice::tellIfUnreadable(defaults, log, presenter));
  EXPECT_FALSE(app::SettingsNotice::tellIfUnreadable(defaults, log, presenter));
  const std::string notice = "The settings file " + file.string() +
                             " could not be read, so every setting is back at its default. The damaged file was "
                             "kept as " + file.string() + ".unreadable.";
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Settings Could Not Be Read");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText,
            notice + " Windows, folders and choices you had set will need to be set again.");
  log.waitUntilWritten();
  const auto written = platform::readFileText(logs / "breadcrumbs.log");
  EXPECT_NE(written.find(" | ERROR | app | " + notice + "\n"), std::string::npos) << written;

  // A readable file with settings in it: nothing to tell, nothing moved.
  platform::writeFileAtomically(file, std::string_view("{\"SheetLayoutMirrorNegatives\": true}"));
  platform::UserDefaults sound(file);
  ASSERT_EQ(sound.boolValue("SheetLayoutMirrorNegatives"), true);
  EXPECT_FALSE(app::SettingsNotice::tellIfUnreadable(sound, log, presenter));
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(presenter.unexpected().empty());
}

// A file that cannot be moved aside (here its ".unreadable" name would be
// longer than a file name may be) stays as it was; the alert says so and
// asks for it to be made readable, and a changed setting is not written.
TEST_F(SettingsNotice, AFileThatCannotBeMovedAsideIsLeftAndSaidSo) {
  const auto file = testsupport::temporaryHome() / (std::string(245, 'd') + ".json");
  damage(file);
  platform::UserDefaults defaults(file);
  EXPECT_TRUE(app::SettingsNotice::tellIfUnreadable(defaults, log, presenter));
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  const std::string told = presenter.alertsShown()[0].informativeText;
  EXPECT_TRUE(told.starts_with("The settings file " + file.string() + " could not be read, and it could not be moved "
                               "aside (")) << told;
  EXPECT_TRUE(told.ends_with("), so it was left as it is. Every setting is at its default for now, and settings "
                             "changed now are not saved. Make the file readable again (or move it away yourself), "
                             "then restart Velinor."))
      << told;
  EXPECT_FALSE(defaults.setBool("SheetLayoutMirrorNegatives", false));
  EXPECT_EQ(platform::readFileText(file), "{\"SheetLayoutMirrorNegatives\": tru");
}

}  // namespace
