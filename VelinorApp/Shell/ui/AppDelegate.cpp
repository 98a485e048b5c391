/*
 * Sets the application up at launch and passes menu commands and files on to the windows that
 * handle them. The launch step registers scenes, menus and file destinations and fills in the
 * hooks through which the layout and library windows reach code they are not tied to. Files from
 * the system, the Open panel and the recent list all go through FileOpenDestination with the
 * environment built here, which offers the front window's opener, a choice alert and the recent
 * list. Linearization files use an open linearization window before a new one is made. Work that
 * may begin off the main thread is moved to the main queue.
 */
#include "VelinorApp/Shell/ui/AppDelegate.hpp"

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/Diagnostics/SettingsNotice.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryViewController.hpp"
#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"
#include "VelinorApp/QuadToneRIP/ui/QTRInstallerUtilityViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "VelinorApp/Shell/LightroomPluginInstaller.hpp"
#include "VelinorApp/Shell/TestChartLibrary.hpp"
#include "VelinorApp/Shell/ui/FileOpenHandlers.hpp"
#include "VelinorApp/Shell/ui/TestChartMenuController.hpp"
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPInstallerUtilityViewController.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include <QApplication>

#include <iostream>
#include <set>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* linearizationScene = "v3LinearizationScene";
constexpr const char* linearizationIdentifier = "Linearization";

// The action is a plain function pointer, so static methods and lambdas without captures fit, but
// nothing that carries state.
platform::MenuItem actionItem(const char* title, const char* objectName, void (*action)()) {
  platform::MenuItem item;
  item.title = title;
  item.objectName = objectName;
  item.action = action;
  return item;
}

// The cast goes sideways from QObject to the opener interface, so an object that lacks it, or a
// null one, gives null. The extension must match an entry of handledExtensions exactly.
VLNExternalFileOpening* openerFor(QObject* object, const std::string& extension) {
  auto* opener = dynamic_cast<VLNExternalFileOpening*>(object);
  return opener && opener->handledExtensions().count(extension) ? opener : nullptr;
}

void installMenus() {
  auto& menu = platform::MainMenu::shared();
  if (auto file = menu.menu("File")) {
    std::size_t at = 0;
    // The two history items go right after Open Recent: with it at index 2 they land at 3 and 4.
    // Without it they go to the top of the menu.
    for (std::size_t i = 0; i < file->items().size(); ++i)
      if (file->items()[i]->title == "Open Recent") at = i + 1;
    file->insertItem(actionItem("Import Print History…", "importPrintHistory", &AppDelegate::importPrintHistory), at);
    file->insertItem(actionItem("Export Print History…", "exportPrintHistory", &AppDelegate::exportPrintHistory), at + 1);
    // Sent down the responder chain; the layout window takes it while it is key.
    platform::MenuItem print;
    print.title = "Print…";
    print.objectName = "print";
    print.selector = "print:";
    print.keyEquivalent = "Ctrl+P";
    // Searched after the two insertions above, so the index already counts them. Print takes the
    // place of Close Window and pushes it down; without that item Print goes to the end.
    std::size_t printAt = file->items().size();
    for (std::size_t i = 0; i < file->items().size(); ++i)
      if (file->items()[i]->title == "Close Window") printAt = i;
    file->insertItem(std::move(print), printAt);
  }
  // Built only when there is no Tools menu yet, so a second call does not add another.
  if (!menu.menu("Tools")) {
    auto tools = std::make_shared<platform::Menu>("Tools");
    tools->addItem(actionItem("QuadToneRIP Printer Setup…", "showQuadToneRIPPrinterSetup", &AppDelegate::showQuadToneRIPPrinterSetup));
    tools->addItem(actionItem("Ink Descriptor…", "showInkDescriptor", +[] { InkDescriptorReaderViewController::showWindow(); }));
    tools->addItem(actionItem("SorvaneRIP Printer Setup…", "showSorvaneRIPPrinterSetup", &AppDelegate::showSorvaneRIPPrinterSetup));
    tools->addSeparator();
    tools->addItem(actionItem("Ink Channel Remapping…", "showInkChannelRemapping", &AppDelegate::showInkChannelRemapping));
    tools->addItem(actionItem("Printer Model Migration…", "showPrinterModelMigration", &AppDelegate::showPrinterModelMigration));
    tools->addSeparator();
    tools->addItem(actionItem("Install Lightroom Plug-in…", "installLightroomPlugin", &AppDelegate::installLightroomPlugin));
    platform::MenuItem top;
    top.title = "Tools";
    top.submenu = tools;
    // Before Window, as menus usually stand.
    std::size_t at = menu.root().items().size();
    for (std::size_t i = 0; i < menu.root().items().size(); ++i)
      if (menu.root().items()[i]->title == "Window") at = i;
    menu.root().insertItem(std::move(top), at);
  }
  platform::MenuItem history = actionItem("Print History…", "showPrintHistory", &AppDelegate::showPrintHistory);
  history.keyEquivalent = "Ctrl+Shift+Y";
  // The title is looked up before the item is moved from; the lookup also keeps the item from
  // being added twice.
  if (auto window = menu.menu("Window"); window && !window->itemWithTitle(history.title)) window->addItem(std::move(history));
  menu.notifyChanged();
}

// File ▸ Open… at the top of the File menu, sent down the responder chain:
// the layout window adds images; otherwise the application asks for files.
void installOpenItem() {
  auto file = platform::MainMenu::shared().menu("File");
  // The title serves as the mark that the item is already there, so changing it in one place only
  // would let a second call add the item again.
  if (!file || file->itemWithTitle("Open…")) return;
  platform::MenuItem open;
  open.title = "Open…";
  open.objectName = "openDocument";
  open.selector = "openDocument:";
  open.keyEquivalent = "Ctrl+O";
  file->insertItem(std::move(open), 0);
  platform::MainMenu::shared().notifyChanged();
}

// File ▸ Open Recent opens as File ▸ Open… does, through the router. A file
// that has gone since it was listed gets its destination's alert and leaves
// the list.
void openRecentDocument(const fs::path& file) {
  VLNLog::shared().log(VLNLogLevel::info, VLNLogCategory::app, "Open Recent: " + file.string());
  if (FileOpenDestination::route(file, AppDelegate::routingEnvironment())) return;
  std::error_code error;
  // The file counts as gone only if the check itself worked. When the check fails, for example
  // because a folder may not be searched, the entry stays on the list.
  const bool gone = !fs::exists(file, error) && !error;
  VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::app,
                       "Open Recent: could not open " + file.string() + (gone ? " (it is gone; taken off the list)" : ""));
  if (gone) AppDelegate::dc().removeDocument(file);
}

}  // namespace

platform::RecentDocuments& AppDelegate::dc() { return platform::RecentDocuments::shared(); }

// Made at the first call and kept until the program ends, so its address can be handed to the
// measurement router and the responder chain at launch.
AppDelegate& AppDelegate::shared() {
  static AppDelegate delegate;
  return delegate;
}

void AppDelegate::applicationDidFinishLaunching() {
  // The feature set comes first because the history launcher is given its job history and batch
  // queue switches from it below. A step that reads the features must come after this line.
  SorvaneFeatureSet::current() = SorvaneFeatureSet::product();
  MeasurementWindowRouter::setApplication(&shared());
  platform::ResponderChain::setApplicationResponder(&shared());
  installOpenItem();
  dc().setOpenHandler(&openRecentDocument);
  // The measurement loaders note what they read; the list is the main thread's.
  setRecentDocumentHook([](const fs::path& file) {
    // The hook may be called on another thread. On the main thread the file is noted at once;
    // elsewhere it is queued with its own copy of the path, as the loader's reference may be gone
    // by the time the block runs.
    if (platform::mainQueue().isCurrent()) {
      dc().noteNewRecentDocument(file);
    } else {
      platform::mainQueue().async([file] { dc().noteNewRecentDocument(file); });
    }
  });
  const SorvaneFeatureSet features = SorvaneFeatureSet::current();
  PrintHistoryWindowLauncher::setFeatures({features.jobHistory, features.batchQueue});

  PrintHistoryWindowLauncher::registerScene();
  QuadToneRIPPrinterSetupLauncher::registerScene(shared::VLNCalibrationTargetReference::defaultResourceFolder());
  SorvaneRIPPrinterSetupLauncher::registerScene();
  installMenus();

  openSharedStoreAtLaunch("Velinor", std::cerr);
  PrintHistoryWindowLauncher::shared().install(false);
  // Nothing while the batch queue is off, as it is in this product.
  PrintQueueWindowLauncher::shared().install();
  SheetLayoutWindowLauncher::shared().installMenuItem();

  // The extensions registered here also make up the file types the Open panel offers, since
  // perform collects them from the registry. Linearization passes one more function than Print
  // Layout, which finds the opener of a window that is already there.
  FileOpenDestination::registerDestination(
      {"Print Layout", ProfileFiles::handledExtensions(), &FileOpenHandlers::printLayout});
  FileOpenDestination::registerDestination(
      {"Linearization", {"txt", "csv", "ti3", "quad"}, &FileOpenHandlers::linearization, &linearizationFileOpener});
  ProfileLibraryViewController::setPrintLayoutLink(&FileOpenHandlers::useInPrintLayout);
  // The charts are put in place before the test chart menu is installed. Chart listings call this
  // again, and it returns early once the version and chart set have been stored.
  TestChartLibrary::seedLibraryIfNeeded();
  TestChartMenuController::shared().install();
  SheetLayoutViewController::isTestChart = [](const fs::path& file) { return TestChartLibrary::isTestChart(file); };
  SheetLayoutViewController::imageEditorOpener = [](SheetLayoutViewController&,
                                                    SheetLayoutViewController::ImageEditorRequest request) {
    auto editor = platform::SceneRegistry::shared().instantiateAs<ImageEditorViewController>(
        ImageEditorViewController::sceneName, ImageEditorViewController::identifier);
    // If the scene gives no editor of this type, the request is dropped and no window appears.
    if (!editor) return;
    editor->setSourcePreview(std::move(request.sourcePreview));
    editor->setInitialEdits(request.initialEdits);
    if (request.ramps) editor->setColorRamps(request.ramps->measured, request.ramps->target);
    // The caller's callback goes in after the preview, edits and ramps, so the calls above run
    // while the editor does not yet have it.
    editor->onChange = std::move(request.onChange);
    // The editor changes owner here: release gives it up and the window takes it as a plain
    // QWidget. `editor` is empty from this line on, so it has to be set up before.
    auto* window = new platform::SceneWindow(std::unique_ptr<QWidget>(editor.release()));
    window->bringToFront();
  };
  SheetLayoutViewController::isInkSeparationChart = [](const std::string& name) {
    return TestChartLibrary::isInkSeparationChart(name);
  };
  SheetLayoutViewController::testChartFolder = [] { return TestChartLibrary::libraryFolderURL(); };

  ProfileLibraryWindowLauncher::shared().installMenuItem();
  // The steps that may put up an alert come last, when the menus, scenes and file destinations are
  // already in place.
  LightroomPluginInstaller::offerInstallIfNeeded(platform::defaultAlertPresenter());
  SettingsNotice::tellIfUnreadable(platform::UserDefaults::standard(), VLNLog::shared(),
                                   platform::defaultAlertPresenter());
}

// The router's note hook is swapped for one that gathers paths, so a file goes on the recent list
// only if the router notes it.
void AppDelegate::openURLs(const std::vector<fs::path>& files) {
  // The recent list is written once for all of them, not once a file.
  auto environment = routingEnvironment();
  std::vector<fs::path> opened;
  environment.noteNewRecentDocument = [&opened](const fs::path& file) { opened.push_back(file); };
  for (const auto& file : files) FileOpenDestination::route(file, environment);
  dc().noteNewRecentDocuments(opened);
}

FileOpenDestination::Environment AppDelegate::routingEnvironment() {
  FileOpenDestination::Environment environment;
  // Looks for an opener in the active window: first its controller, then the controller's direct
  // children, not deeper ones. The first that handles the extension wins. With no active window,
  // or one that is not a SceneWindow, the answer is null.
  environment.frontOpener = [](const std::string& extension) -> VLNExternalFileOpening* {
    auto* window = qobject_cast<platform::SceneWindow*>(QApplication::activeWindow());
    if (!window || !window->controller()) return nullptr;
    if (auto* opener = openerFor(window->controller(), extension)) return opener;
    for (QObject* child : window->controller()->children())
      if (auto* opener = openerFor(child, extension)) return opener;
    return nullptr;
  };
  // The alert is modal, so the call returns only when a button has been chosen; the result is that
  // button's index in `buttons`.
  environment.choose = [](const std::string& message, const std::vector<std::string>& buttons) {
    platform::AlertRequest request;
    request.messageText = message;
    request.style = platform::AlertStyle::informational;
    request.buttons = buttons;
    return static_cast<int>(platform::defaultAlertPresenter().runModal(request).buttonIndex);
  };
  environment.noteNewRecentDocument = [](const fs::path& file) { dc().noteNewRecentDocument(file); };
  return environment;
}

// These forward to the window launchers and are static without arguments, which lets installMenus
// use them directly as menu actions.
void AppDelegate::showPrintHistory() { PrintHistoryWindowLauncher::showPrintHistory(); }
void AppDelegate::exportPrintHistory() { PrintHistoryWindowLauncher::exportHistory(QApplication::activeWindow()); }
void AppDelegate::importPrintHistory() { PrintHistoryWindowLauncher::importHistory(QApplication::activeWindow()); }
void AppDelegate::installLightroomPlugin() {
  // Passes true for `interactive`, as the user asked for this from the menu; the launch step goes
  // through offerInstallIfNeeded instead.
  LightroomPluginInstaller::runInstall(true, platform::defaultAlertPresenter());
}
void AppDelegate::loadTestChart() { TestChartMenuController::presentLoadPanel(); }
void AppDelegate::showProfileLibrary() { ProfileLibraryWindowLauncher::showLibrary(); }
void AppDelegate::showInkChannelRemapping() { QuadRemappingWindowLauncher::showWindow(); }
void AppDelegate::showPrinterModelMigration() { QuadPrinterMigrationWindowLauncher::showWindow(); }
void AppDelegate::showQuadToneRIPPrinterSetup() { QuadToneRIPPrinterSetupLauncher::showPrinterSetup(); }
void AppDelegate::showSorvaneRIPPrinterSetup() { SorvaneRIPPrinterSetupLauncher::showPrinterSetup(); }

namespace {

// The linearization window a file would go to, when one is open.
platform::SceneWindow* openLinearizationWindow() {
  // The registry names a scene by both parts joined with a slash, here
  // "v3LinearizationScene/Linearization". The two constants are also what a new window is made
  // from, so both ways agree on what a linearization window is.
  const std::string scene = std::string(linearizationScene) + "/" + linearizationIdentifier;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<platform::SceneWindow*>(top);
    // A window that hides when closed still exists with its contents, so it counts even while
    // hidden and is used again instead of a second one being made. A hidden window of the other
    // kind is passed over.
    if (!window || (!window->isVisible() && !window->hidesOnClose())) continue;
    if (platform::SceneRegistry::sceneOf(window->controller()) == scene) return window;
  }
  return nullptr;
}

// The open linearization window brought forward, else a new one.
QWidget* frontLinearizationController() {
  if (platform::SceneWindow* window = openLinearizationWindow()) {
    window->bringToFront();
    return window->controller();
  }
  auto made = platform::SceneRegistry::shared().instantiate(linearizationScene, linearizationIdentifier);
  if (!made) return nullptr;
  // The pointer is taken before the move empties `made`. The window owns the controller from then
  // on, so the returned pointer is only borrowed and must not be deleted by the caller.
  QWidget* controller = made.get();
  auto* window = new platform::SceneWindow(std::move(made));
  window->bringToFront();
  return controller;
}

}  // namespace

bool openLinearization(const fs::path& file) {
  // When no window could be made the controller is null, the cast passes the null on, and the
  // result is false. A window may therefore have come to the front even if openFile then returns
  // false.
  auto* opener = dynamic_cast<VLNExternalFileOpening*>(frontLinearizationController());
  return opener != nullptr && opener->openFile(file);
}

// Unlike openLinearization, this only looks: it neither makes a window nor brings one forward, and
// gives null when there is none.
VLNExternalFileOpening* linearizationFileOpener() {
  platform::SceneWindow* window = openLinearizationWindow();
  return window ? dynamic_cast<VLNExternalFileOpening*>(window->controller()) : nullptr;
}

// Receives selectors as the responder chain's application responder. Only "openDocument:" is acted
// on; a new selector needs its own branch here, or it is dropped without a word.
void AppDelegate::perform(std::string_view selector) {
  if (selector != "openDocument:") return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Open";
  request.allowsMultipleSelection = true;
  // A set, so an extension that several destinations share is offered once.
  std::set<std::string> types;
  for (const auto& destination : FileOpenDestination::registry().destinations())
    types.insert(destination.extensions.begin(), destination.extensions.end());
  request.allowedTypes.assign(types.begin(), types.end());
  platform::Sheets::beginPanel(platform::defaultFilePanelPresenter(), request, QApplication::activeWindow(),
                               [](platform::FilePanelResponse response) {
                                 // A cancelled panel does nothing. Confirmed files take the same
                                 // way as those the system hands over, with the recent list
                                 // written once for all.
                                 if (response.confirmed) openURLs(response.paths);
                               });
}

// These are the two screens that have an openIn method below. A screen added here needs such a
// method as well.
bool AppDelegate::opensScreen(MeasurementScreen screen) const {
  return screen == MeasurementScreen::singleChannelLinearization || screen == MeasurementScreen::customCurveCreation;
}

// The reading that raised the alert may still be running (on the main thread
// or on the linearization model's queue), so the other window takes the file
// on the main queue afterwards.
void AppDelegate::openInSingleChannelLinearization(const MeasurementFile& file) {
  // The file is captured by value, because the block runs after this call has returned and the
  // caller's reference may no longer hold.
  platform::mainQueue().async([file] {
    // Held in a named variable so that it lasts through the three calls below, which all deal with
    // the same file; an unnamed temporary would end at the semicolon.
    const MeasurementAlerts::OneFailureAlertPerFile oneAlert;
    auto* linearization = dynamic_cast<v3LinearizationViewController*>(frontLinearizationController());
    // A true answer means the file has been dealt with as a calibration target reading, so the
    // normal loading is skipped. Otherwise the measurements are loaded first and the question
    // about grouping them follows.
    if (!linearization || linearization->offerCalibrationTargetReading(file)) return;
    linearization->loadMeasurements(file);
    linearization->askHowToGroupMeasurements(file);
  });
}

void AppDelegate::openInCustomCurveCreation(const MeasurementFile& file) {
  platform::mainQueue().async([file] {
    // Run later on the main queue for the same reason as above. If no window comes back, the file
    // is not loaded.
    if (auto* window = platform::WindowLauncher::show<v2CustomCurveCreationViewController>(
            v2CustomCurveCreationViewController::windowSpec()))
      window->loadChannels(file);
  });
}

std::vector<fs::path> launchFiles(const QStringList& arguments) {
  std::vector<fs::path> files;
  // Starts at 1 because the first argument is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // Converted to the system's local 8-bit encoding, since the path is built from plain bytes. An
    // empty argument names no file and is skipped.
    const QByteArray bytes = arguments[i].toLocal8Bit();
    if (bytes.isEmpty()) continue;
    std::error_code error;
    // Made absolute against the folder the program was started in, so the path keeps its meaning
    // if the current folder changes later. Started in /data/jobs, "../b.tif" becomes
    // /data/jobs/../b.tif and then /data/b.tif. The tidying works on the text alone, follows no
    // links and does not ask whether the file exists. If the path cannot be made absolute, it is
    // passed on as given.
    const fs::path absolute = fs::absolute(fs::path(bytes.toStdString()), error);
    files.push_back(error ? fs::path(bytes.toStdString()) : absolute.lexically_normal());
  }
  return files;
}

}  // namespace app
