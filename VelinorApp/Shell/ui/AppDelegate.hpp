#pragma once
// The application delegate: the edition, the Open Recent list other windows
// note their files in, the launch sequence, the menu actions that open the
// tool windows, and files handed to the application (command line, a later
// launch, the desktop's Open With). Main thread only.
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "VelinorApp/Shell/FileOpenDestination.hpp"
#include "platform/ui/Responder.hpp"

#include <QStringList>

#include <filesystem>
#include <vector>

namespace platform {
class RecentDocuments;
}

namespace app {

class AppDelegate : public MeasurementWindowRouter, public platform::Responder {
 public:
  // The instance that routes measurement files between screens.
  static AppDelegate& shared();

  // The build's edition code.
  static constexpr const char* productName = "Studio";
  static platform::RecentDocuments& dc();

  // Once the QApplication, the presenters and the standard menus exist:
  // feature set, store, menu items, file-open destinations.
  static void applicationDidFinishLaunching();
  // Each file in order through the file-open router; results unused.
  static void openURLs(const std::vector<std::filesystem::path>& files);

  // Menu actions.
  static void showPrintHistory();
  static void exportPrintHistory();
  static void importPrintHistory();
  static void loadTestChart();
  static void showProfileLibrary();
  static void showInkChannelRemapping();
  static void showPrinterModelMigration();
  static void showQuadToneRIPPrinterSetup();
  static void showSorvaneRIPPrinterSetup();
  static void installLightroomPlugin();

  // What routing needs from the windows: the key window's controller (or a
  // direct child) adopting VLNExternalFileOpening, the choice alert through
  // the installed presenter, and Open Recent.
  static FileOpenDestination::Environment routingEnvironment();

  // "Open in …" of the wrong-screen alert: the screens with a window here
  // are single-channel linearization and custom curve creation. Each opens
  // the file once the alert's reading has ended.
  bool opensScreen(MeasurementScreen screen) const override;

  // The last link of the responder chain: File ▸ Open… ("openDocument:")
  // that no window took asks for files of the types the file-open router
  // takes and routes each, as files opened from the desktop are.
  bool respondsTo(std::string_view selector) const override { return selector == "openDocument:"; }
  void perform(std::string_view selector) override;
  void openInMultiChannelLinearization(const MeasurementFile&) override {}
  void openInAdvancedTonerProfileCreation(const MeasurementFile&) override {}
  void openInCustomCurveCreation(const MeasurementFile& file) override;
  void openInSingleChannelLinearization(const MeasurementFile& file) override;
};

// The "Linearization" destination: the open linearization window, else a new
// one from its scene, through VLNExternalFileOpening only.
bool openLinearization(const std::filesystem::path& file);
// The open linearization window that destination would use; none when none is open.
VLNExternalFileOpening* linearizationFileOpener();

// The command line's files (after Qt took its own arguments), made absolute.
std::vector<std::filesystem::path> launchFiles(const QStringList& arguments);

}  // namespace app
