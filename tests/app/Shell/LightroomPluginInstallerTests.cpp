/*
 * Installs the Lightroom plug-in into a made-up Lightroom folder and checks the alerts and files
 * that result. The fixture writes a small plug-in and helper below a temporary home and points the
 * application's process-wide paths at them, and TearDown undoes that. Alerts go to a scripted
 * presenter, so a test gives the answer before the call that shows the alert. Within a test the
 * steps build on each other: later ones start from the installation the earlier ones left, so
 * their order matters.
 */
#include "VelinorApp/Shell/LightroomPluginInstaller.hpp"

#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/UserDefaults.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

using namespace app;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with expected content also
// shows that the file is there.
std::string text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the folders first, as a stream does not. The stream closes with the statement, so the
// content is on disk when the function returns.
void write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// The spaces around the equals signs matter: pluginVersion() finds no version when they are
// missing, as the last test shows.
std::string infoLua(int major, int minor, int revision) {
  return "return {\n  LrToolkitIdentifier = \"com.ferrowind.sorvanelightroom\",\n  VERSION = { major = " +
         std::to_string(major) + ", minor = " + std::to_string(minor) + ", revision = " + std::to_string(revision) +
         " },\n}\n";
}

// The callers name plistutil and luac5.4 by full path, so both must be in /usr/bin on the machine
// that runs the tests.
int run(const std::string& program, const std::vector<std::string>& arguments) {
  platform::ProcessRequest request{program, arguments, {}, true, std::chrono::seconds(20)};
  return platform::runProcess(request).exitStatus;
}

class LightroomTest : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  fs::path home = testsupport::temporaryHome();
  fs::path resources = home / "share/velinor";
  fs::path lightroom = home / "Lightroom";
  fs::path preferences = home / "Preferences/com.adobe.LightroomClassicCC7.plist";
  fs::path tool = home / "bin/sorvane-lr";
  platform::ScriptedPresenter alerts;

  void SetUp() override {
    ApplicationBundle::setResourcesFolder(resources);
    write(resources / "SorvaneLightroom.lrplugin/Info.lua", infoLua(2, 0, 11));
    write(resources / "SorvaneLightroom.lrplugin/Sorvane.lua", "-- the plug-in\n");
    write(tool, "#!/bin/sh\n");
    ::chmod(tool.c_str(), 0755);
    LightroomPluginInstaller::setHelperPath(tool);
    // Starts from the current roots and replaces just the two Lightroom paths, leaving the others
    // as they were.
    auto roots = platform::DriverRoots::current();
    roots.lightroomSupport = lightroom;
    roots.lightroomPreferences = preferences;
    platform::DriverRoots::setCurrent(roots);
  }
  // These settings outlive the fixture object, so without the resets the next test would see
  // folders of this one.
  void TearDown() override {
    ApplicationBundle::setResourcesFolder(std::nullopt);
    LightroomPluginInstaller::setHelperPath(std::nullopt);
    platform::DriverRoots::reset();
    // The message after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.unexpected().empty()) << alerts.unexpected().front();
  }
  fs::path installed() { return lightroom / "Modules/SorvaneLightroom.lrplugin"; }
  // An empty title stands for no alert so far, which keeps back() away from an empty list.
  std::string lastTitle() { return alerts.alertsShown().empty() ? "" : alerts.alertsShown().back().messageText; }
};

}  // namespace

TEST_F(LightroomTest, TheMenuPathInstallsUpdatesAndExplains) {
  alerts.answerAlert("OK");
  LightroomPluginInstaller::runInstall(true, alerts);
  EXPECT_EQ(lastTitle(), "Lightroom Classic was not found");
  EXPECT_TRUE(alerts.alertsShown().back().informativeText.find("has not run on this computer") != std::string::npos);
  // Without a Lightroom folder the installer must not create one, since its presence is what tells
  // that Lightroom has run.
  EXPECT_FALSE(fs::exists(lightroom));

  // Lightroom has run; its settings list a hand-added copy (binary plist).
  fs::create_directories(lightroom);
  // One key lists the copy in Modules, the other a hand-added copy and an unrelated plug-in. Only
  // the hand-added copy may appear in the warning.
  write(home / "prefs.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>AgSdkPluginLoader_installedPluginPaths</key><array>"
        "<string>" + (lightroom / "Modules/SorvaneLightroom.lrplugin").string() + "</string></array>"
        "<key>AgPluginManager_addPluginDir</key>"
        "<string>\"/Users/me/Downloads/SorvaneLightroom.lrplugin\",\"/elsewhere/Other.lrplugin\"</string>"
        "</dict></plist>\n");
  fs::create_directories(preferences.parent_path());
  // An ASSERT, because the warning checked below depends on this binary file.
  ASSERT_EQ(run("/usr/bin/plistutil", {"-i", (home / "prefs.xml").string(), "-o", preferences.string(), "-f", "bin"}), 0);
  alerts.answerAlert("OK");
  LightroomPluginInstaller::runInstall(true, alerts);
  EXPECT_EQ(lastTitle(), "Lightroom plug-in installed");
  EXPECT_TRUE(alerts.alertsShown().back().informativeText.ends_with(
      "\n\nOne thing to fix first: Lightroom's settings show a copy of the plugin that was added by hand through the "
      "Plug-in Manager (/Users/me/Downloads/SorvaneLightroom.lrplugin). Two copies confuse Lightroom into disabling "
      "one of them without saying which — remove the hand-added one in File > Plug-in Manager."));
  // The file holds the path alone, with no line end.
  EXPECT_EQ(text(installed() / "helper-path.txt"), tool.string());
  EXPECT_EQ(text(installed() / "Sorvane.lua"), "-- the plug-in\n");
  // With -p luac only parses, which is enough to show that the installed Info.lua is valid Lua.
  EXPECT_EQ(run("/usr/bin/luac5.4", {"-p", (installed() / "Info.lua").string()}), 0);
  for (const auto& entry : fs::directory_iterator(lightroom / "Modules"))
    EXPECT_EQ(entry.path().filename(), "SorvaneLightroom.lrplugin");  // nothing left beside it

  // Current: nothing to do, nothing written.
  const auto stamp = fs::last_write_time(installed() / "helper-path.txt");
  alerts.answerAlert("OK");
  LightroomPluginInstaller::runInstall(true, alerts);
  EXPECT_EQ(lastTitle(), "Already installed and current");
  // An unchanged date shows that the file was not written again, which its content alone could not
  // tell.
  EXPECT_EQ(fs::last_write_time(installed() / "helper-path.txt"), stamp);

  // Trailing blanks still name this tool; another path means the app moved.
  write(installed() / "helper-path.txt", "  " + tool.string() + "\n");
  EXPECT_TRUE(LightroomPluginInstaller::helperPathIsCurrent());
  // The plug-in's version is still current, so the differing helper path alone must bring about a
  // new install.
  write(installed() / "helper-path.txt", "/Applications/Old/sorvane-lr");
  alerts.answerAlert("OK");
  LightroomPluginInstaller::runInstall(true, alerts);
  EXPECT_EQ(lastTitle(), "Lightroom plug-in installed");
  EXPECT_EQ(text(installed() / "helper-path.txt"), tool.string());

  // A failed install keeps the copy that was there.
  fs::remove(resources / "SorvaneLightroom.lrplugin/Sorvane.lua");
  fs::create_directories(lightroom / "Modules/.SorvaneLightroom.lrplugin.new");
  // A filled folder under this hidden name is already in the way when the install starts.
  write(lightroom / "Modules/.SorvaneLightroom.lrplugin.new/locked", "x");
  ::chmod((resources / "SorvaneLightroom.lrplugin").c_str(), 0000);
  // Root can read the file in spite of mode 0000, and then the install would not fail as intended,
  // so the step is skipped.
  if (::access((resources / "SorvaneLightroom.lrplugin/Info.lua").c_str(), R_OK) != 0) {
    alerts.answerAlert("OK");
    LightroomPluginInstaller::runInstall(false, alerts);
    EXPECT_EQ(lastTitle(), "The plug-in could not be installed");
    // Sorvane.lua is gone from the resources by now, so finding it here shows that the earlier
    // copy was kept.
    EXPECT_EQ(text(installed() / "Sorvane.lua"), "-- the plug-in\n");
  }
  ::chmod((resources / "SorvaneLightroom.lrplugin").c_str(), 0755);

  // An incomplete build says so.
  LightroomPluginInstaller::setHelperPath(home / "missing/sorvane-lr");
  alerts.answerAlert("OK");
  LightroomPluginInstaller::runInstall(true, alerts);
  EXPECT_EQ(lastTitle(), "This build cannot install the plug-in");
  EXPECT_EQ(alerts.alertsShown().back().informativeText,
            "It is missing the sorvane-lr helper beside the application. Build Velinor with both of its programs "
            "(scripts/run does) or install it with cmake --install, which puts sorvane-lr beside velinor, then choose "
            "Install Lightroom Plug-in… again.");
  // Called directly, install() throws; runInstall() turned the same condition into an alert above.
  EXPECT_THROW(LightroomPluginInstaller::install(), LightroomPluginInstaller::InstallError);
}

TEST_F(LightroomTest, TheLaunchOffersOnceAndUpdatesSilently) {
  // The offer is remembered in the standard defaults, and the first checks rely on it being unset
  // when this test starts.
  auto& defaults = platform::UserDefaults::standard();
  LightroomPluginInstaller::offerInstallIfNeeded(alerts);  // no Lightroom: nothing, and no offer spent
  EXPECT_TRUE(alerts.alertsShown().empty());
  EXPECT_FALSE(defaults.boolValue(LightroomPluginInstaller::offerShownKey));

  fs::create_directories(lightroom);
  alerts.answerAlert("Not Now");
  LightroomPluginInstaller::offerInstallIfNeeded(alerts);
  EXPECT_EQ(lastTitle(), "Install the Lightroom plug-in?");
  EXPECT_EQ(alerts.alertsShown().back().buttons, (std::vector<std::string>{"Install", "Not Now"}));
  // Declining installs nothing but still uses up the one offer.
  EXPECT_FALSE(fs::exists(installed()));
  LightroomPluginInstaller::offerInstallIfNeeded(alerts);
  EXPECT_EQ(alerts.alertsShown().size(), 1u);  // shown once only

  // Installed but older: brought up to date without a word.
  fs::create_directories(installed());
  // An older plug-in, 1.9.0 against 2.0.11, and without helper-path.txt. The update must bring
  // both up to date although the offer is already spent.
  write(installed() / "Info.lua", infoLua(1, 9, 0));
  LightroomPluginInstaller::offerInstallIfNeeded(alerts);
  EXPECT_EQ(alerts.alertsShown().size(), 1u);
  EXPECT_EQ(LightroomPluginInstaller::pluginVersion(installed()), "2.0.11");
  EXPECT_EQ(text(installed() / "helper-path.txt"), tool.string());

  // Version keys without the spaces read as unknown.
  write(installed() / "Info.lua", "VERSION = { major=2, minor=0, revision=11 }");
  EXPECT_FALSE(LightroomPluginInstaller::pluginVersion(installed()));
}
