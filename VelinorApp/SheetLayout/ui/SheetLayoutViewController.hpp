#pragma once
#include "VelinorApp/Common/VLNExternalFileOpening.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/PrintQueue/ui/ImageSelectionTableViewRowViewController.hpp"
#include "VelinorApp/SheetLayout/SheetEditedCopies.hpp"
#include "VelinorApp/SheetLayout/SheetLayoutDomainIntegrating.hpp"
#include "VelinorApp/SheetLayout/SheetLayoutModel.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"
#include "VelinorApp/SheetOutput/SheetPrintJob.hpp"
#include "VelinorApp/SheetOutput/SheetRenderRun.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/MenuItem.hpp"
#include "platform/ui/Responder.hpp"
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/UndoManagerOwner.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The print layout window's controller: the sheet canvas, the image list,
// the printer, colour and placement controls, the inspector and the status
// line. The sheet itself lives in the canvas; this class keeps the window's
// own state in a SheetLayoutModel and the print settings in printInfo.
class SheetLayoutViewController : public QWidget,
                                  public SheetViewDelegate,
                                  public platform::Responder,
                                  public VLNExternalFileOpening,
                                  public platform::UndoManagerOwner,
                                  public SheetPrintJob::Observer {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "PrintLayoutScene";
  static constexpr const char* controllerIdentifier = "SheetLayoutViewController";
  using DomainFactory = std::function<std::shared_ptr<SheetLayoutDomainIntegrating>(SheetLayoutViewController&)>;
  // Installed once by the application before any layout window opens.
  static DomainFactory domainFactory;
  // The print settings a new window starts from (a copy is taken).
  static platform::PrintInfo& sharedPrintInfo();

  explicit SheetLayoutViewController(QWidget* parent = nullptr);
  ~SheetLayoutViewController() override;
  static void registerScene();

  // The set-up of a loaded window, in its fixed order; runs once.
  void loadViewIfNeeded();
  bool isViewLoaded() const { return viewLoaded_; }

  // A curve handed over by another window; adopted when the view loads.
  void setCorrectionCurve(std::optional<std::vector<double>> curve);
  void setCurveName(std::optional<std::string> name) { state_.curveName = std::move(name); }
  const SheetLayoutModel& state() const { return state_; }

  SheetView* sheetView() const { return sheetView_; }
  platform::PrintInfo printInfo;
  std::shared_ptr<SourceImageCache> cache() const { return cache_; }
  platform::DispatchQueue& renderQueue() { return renderQueue_; }

  std::shared_ptr<SheetLayoutDomainIntegrating> integrationDomain();
  void adoptCorrectionCurve();
  void assignProfile(const std::optional<TileProfile>& profile, const std::optional<UUID>& imageID);

  // SheetViewDelegate
  void reloadImageQueue() override;
  void refreshInspector() override;
  void updateStatusLine() override;
  void syncTableSelection() override;
  void appendStatusNote(const std::string& note) override;

  // Output mode and controls.
  void applyOutputMode(SheetOutputMode mode);
  void syncOutputModeControls();
  void updatePreviewModeControl();
  void updateCalibrationModeControl();
  void updateColorOptionControls();
  void setRowProfileControlsHidden(bool hidden);
  void reloadImages(bool all);

  // Menus built in code.
  void rebuildPrinterMenu();
  void rebuildMediaPresetMenu();
  void rebuildColorModeMenu();
  // The installed printer profiles, scanned on first use and kept for the
  // process (the colour-mode menu and the profile picker share them);
  // forgetting them makes the next use scan again.
  static const std::vector<ICCProfileInfo>& installedPrinterProfiles();
  static void forgetInstalledPrinterProfiles();
  void syncLayoutWithPrintInfo();
  void printerMenuWillOpen();
  void printerMenuDidClose();
  // A status refresh finished (the status cache's completion).
  void printerStatusDidRefresh();
  bool printerMenuNeedsRebuild() const { return printerMenuNeedsRebuild_; }

  // A warning alert with one "OK" button.
  void presentWarning(const std::string& message, const std::string& informative);

  // The image editor: what it is handed, and the callback that takes its
  // edits back into the sheet (one "Edit Image" step per editor).
  struct ImageEditorRequest {
    platform::Image sourcePreview;
    ImageEdits initialEdits;
    std::optional<SoftProofRamps> ramps;
    std::function<void(const ImageEdits&)> onChange;
  };
  // Opens the editor window; installed by the editor's owner. Without one,
  // editing opens nothing.
  static std::function<void(SheetLayoutViewController&, ImageEditorRequest)> imageEditorOpener;
  void editImage(const UUID& imageID);
  SheetRenderer& renderer();
  bool confirmClose();

  // Final renders of the sheet, one at a time, on renderQueue(). work runs
  // there with a copy of the sheet taken now; completion runs on the main
  // thread unless the render was cancelled. inPlace tells a result that is
  // already in place (a written file), which counts as done even when a
  // cancel came too late.
  template <class Result>
  void startRender(const std::string& title,
                   std::function<Result(SheetRenderer&, SheetDocument, const SheetRenderer::Progress&)> work,
                   std::function<void(Result)> completion, std::function<bool(const Result&)> inPlace = {});
  bool isRendering() const { return renderRun_.isRendering(); }
  void saveSheet();
  void cancelRender();
  // The progress controls, built in code on first need and then reused;
  // null without a scroll view around the sheet.
  QProgressBar* renderProgressIndicator();
  QProgressBar* renderActivitySpinner();
  QPushButton* renderCancelControl();

  // RIP calibration mode.
  void calibrationModeChanged(bool on);
  bool confirmCalibrationMode();
  void setCalibrationMode(bool on);
  void applyTestChartDefaults(const std::vector<std::filesystem::path>& files);
  void warnAboutTaggedCalibrationImages(const std::vector<std::filesystem::path>& files);
  // The chart names of the application shell, injected.
  static std::function<bool(const std::filesystem::path&)> isTestChart;
  static std::function<bool(const std::string&)> isInkSeparationChart;
  // Where the test charts are: Print Target's file panel opens there.
  static std::function<std::optional<std::filesystem::path>()> testChartFolder;

  // Responder
  bool respondsTo(std::string_view selector) const override;
  void perform(std::string_view selector) override;
  bool validate(std::string_view selector) const override;
  // UndoManagerOwner
  platform::UndoManager* undoManager() override;

  // Controls, by the names the window's parts use.
  QLabel* statusLabel = nullptr;
  QListWidget* imageQueueTableView = nullptr;
  QPushButton *duplicateButton = nullptr, *deleteButton = nullptr, *exportTileButton = nullptr,
              *saveSheetButton = nullptr, *rotateButton = nullptr, *centerButton = nullptr,
              *centerHorizontalButton = nullptr, *centerVerticalButton = nullptr, *printButton = nullptr;
  QComboBox *printerPopUp = nullptr, *mediaPresetPopUp = nullptr, *colorModePopUp = nullptr,
            *colorIntentPopUp = nullptr, *newImagePlacementPopUp = nullptr;
  QLineEdit *widthField = nullptr, *heightField = nullptr, *scaleField = nullptr, *ppiField = nullptr,
            *topField = nullptr, *rightField = nullptr, *leftField = nullptr, *bottomField = nullptr,
            *marginTopField = nullptr, *marginLeftField = nullptr, *marginBottomField = nullptr,
            *marginRightField = nullptr, *fixedPlacementPPIField = nullptr;
  SegmentedControl *previewModeSegmentedControl = nullptr, *outputModeControl = nullptr,
                   *zoomControl = nullptr, *unitsControl = nullptr, *markStyleControl = nullptr;
  QCheckBox *eyedropperCheckbox = nullptr, *calibrationModeCheckbox = nullptr, *blackBordersCheckbox = nullptr,
            *registrationMarksCheckbox = nullptr, *perImageLabelsCheckbox = nullptr,
            *clippingWarningCheckbox = nullptr, *rulerGuidesCheckbox = nullptr, *colorBPCCheckbox = nullptr,
            *gamutWarningCheckbox = nullptr, *bitDepthCheckbox = nullptr, *advancedBWCheckbox = nullptr,
            *equalMarginsCheckbox = nullptr, *mirrorImagesCheckbox = nullptr;
  QWidget* extrasStackView = nullptr;
  QLabel* correctionDomainLabel = nullptr;
  SegmentedControl *correctionDomainControl = nullptr, *processKindControl = nullptr;

  // The main menu's print item while the window is key, and the paper
  // pop-up of the printer.
  void claimPrintMenuItem();
  void rebuildPaperSizePopUp();

  void updateCorrectionDomainControl();
  void updateMirrorControl();

  // Media presets, the image table and reopening a recorded job.
  // Pop-up items of a submenu: the parent's title and the item's own.
  static constexpr int submenuParentRole = Qt::UserRole + 2, submenuTitleRole = Qt::UserRole + 3;
  void mediaPresetSelected(int index);
  void deleteMediaPresetItem(const std::string& name);
  void saveCurrentSettingsAsPreset();
  void applyMediaPreset(const std::string& name);
  void applyColorManagement(const std::optional<std::string>& profile, const std::optional<std::string>& intent);
  ImageSelectionTableViewRowViewController& rowController(const UUID& imageID);
  const std::map<UUID, ImageSelectionTableViewRowViewController*>& rowControllers() const { return rowControllers_; }
  void syncSheetSelectionFromTable();
  // A row's assign-profile button, with the row and its image: the domain's
  // profile menu under the button. Only asked while the window has an
  // integration domain; tests replace it.
  static std::function<void(SheetLayoutViewController&, ImageSelectionTableViewRowViewController&, const UUID&)>
      rowProfileMenuRequested;
  std::vector<std::filesystem::path> droppedImageURLs(const QMimeData& data) const;
  Qt::DropAction validateImageQueueDrop(const QMimeData& data, bool fromThisTable) const;
  bool acceptImageQueueDrop(const QMimeData& data, int row, bool fromThisTable);
  QMimeData* imageQueueRowData(const std::vector<int>& rows) const;
  void imageQueueMenuNeedsUpdate(QMenu& menu, int clickedRow);
  bool moveImages(const std::vector<UUID>& ids, int row);
  void restoreJob(const PrintJobRecord& job, const std::vector<PrintJobImage>& images);
  void reportMissingSources(const std::vector<std::filesystem::path>& urls, const SourceImageCache::Entries& loaded);
  // Opening files and the profile menu.
  // Images go onto the sheet, profile files to the driver integration for
  // the anchor image; false when nothing took the file.
  std::set<std::string> handledExtensions() const override;
  bool openFile(const std::filesystem::path& file) override;
  bool openExternalFile(const std::filesystem::path& file, const std::optional<UUID>& imageID);
  // The anchor image's profile menu, under sender when there is one.
  void showAnchorProfileMenu(QWidget* sender = nullptr);
  // Colour management, the profile picker, and printer and paper changes.
  QComboBox* paperSizePopUp = nullptr;
  SegmentedControl* orientationControl = nullptr;
  void colorModeChanged();
  void colorIntentChanged();
  void colorBPCChanged();
  void gamutWarningChanged();
  void bitDepthChanged();
  void advancedBWChanged();
  void toggleMirrorImages();
  // Needs a shown window; the choice arrives on the main thread later.
  void showICCProfilePicker();
  void printerChanged();
  void offerRememberedPaper(const std::string& printer);
  void warnAboutGenericDriver();
  void paperSizeChanged();
  void orientationChanged();
  void runPageLayout();
  // Printing a sheet, its job record, Add to Queue and the print menu item.
  void printSheet();
  void logRasterSize() const;
  // The print render's completion: null when the render failed.
  void printRenderedSheet(std::shared_ptr<SheetRaster> image, const SheetDocument& document);
  // The guidance tab of the print panel (title, widget the panel takes), or none.
  std::optional<std::pair<QString, QWidget*>> makeGuidanceAccessory(PixelColorMode pixelColorMode);
  // The window's part of a print's end (its ticket, status line and alert),
  // while the window is shown; the job records and follows itself, window
  // or not. error: why the job was not sent; send: the send it began, if any.
  void sheetPrintOperationDidRun(const platform::PrintInfo& operationInfo, bool success, const std::string& error,
                                 std::optional<std::uint64_t> send);
  // Returns at once; completion runs once, on the main queue after the write,
  // or at once when nothing can be recorded.
  void recordJob(const SheetDocument& document, const platform::PrintInfo& info, const std::string& status,
                 std::function<void(std::optional<std::int64_t>)> completion = {});
  void addToQueue();
  void configurePrintSettings();
  bool runPrintPanel(const std::string& defaultButtonTitle);
  void enqueueRecordedJob(std::optional<std::int64_t> jobID);
  void releasePrintMenuItem();
  void updatePrintButtonTitle();
  // Picks a target image and prints it as device values at its own size.
  void runUnmanagedColorTargetPrint();
  // A print operation started here has not yet run to its end.
  bool printPending() const { return pendingPrints_ > 0; }
  // A printed sheet is on its way to the print server (off the main thread):
  // every print action waits, the status line tells how far it got. Only
  // the send that began it ends it.
  bool isSending() const { return sending_.has_value(); }
  std::uint64_t beginSending(const std::string& printer);
  void endSending(std::uint64_t send);
  // After an unmanaged print (a target, a calibration sheet): the status
  // line, and the alert when the print server refused it.
  void unmanagedPrintDidRun(std::optional<std::uint64_t> send, const std::string& printer, bool success,
                            const std::string& error, const std::string& what);
  // The print and page-setup panels; the Qt panels when unset (tests script their own).
  platform::PrintPanelPresenter* printPanelPresenter = nullptr;
  platform::PrintPanelPresenter& panelPresenter();
  QPushButton *addToQueueButton = nullptr, *printSettingsButton = nullptr, *printTargetButton = nullptr;

 protected:
  // Keys of the image table go to the canvas's table keys first.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // SheetPrintJob::Observer: the jobs sent from here, while shown.
  void sheetSendBegan(SheetPrintJob& job, const std::string& printer) override;
  void sheetSendProgressed(SheetPrintJob& job, const std::string& printer, double fraction) override;
  void sheetSendEnded(SheetPrintJob& job, const platform::PrintInfo& info, bool success,
                      const std::string& error) override;
  void sheetJobStopped(SheetPrintJob& job, const std::string& printer, const PrintRequestStop& stop) override;
  void sheetJobEnded(SheetPrintJob& job, const std::string& printer, const std::optional<std::string>& failure) override;

 private:
  void buildControls();
  void applyFeatureSet();
  void applyMirrorDefaults();
  void syncPlacementControls();
  // The print-settings summary the profile labels carry.
  void refreshPrintConditionsLabel();
  void updateFixedPlacementControls();
  void refreshMarginFields();
  void connectActions();
  void previewModeChanged(int segment);
  void didChangeNewImagePlacement(int index);
  void didChangeFixedPlacementPPI();
  void positionFieldChanged(QLineEdit* field);
  void marginFieldChanged(QLineEdit* field);
  void tableSelectionChanged();
  void addImagesFromPanel();
  // Main thread: false when a render already runs (and the user was told).
  std::shared_ptr<platform::RenderCancellation> beginRender(const std::string& title);
  void renderProgressed(const std::string& text, double fraction);
  // True when the completion should run.
  bool finishRender(const std::shared_ptr<platform::RenderCancellation>& token, bool inPlace);
  void beginRenderUI();
  void endRenderUI();
  static void fillPopUp(QComboBox* popUp, const std::vector<LayoutMenuItem>& items);
  QCheckBox* checkbox(const char* name, const char* title);
  QLineEdit* field(const char* name);

  SheetLayoutModel state_;
  std::shared_ptr<SourceImageCache> cache_;
  platform::DispatchQueue renderQueue_;
  platform::UndoManager undo_;
  SheetView* sheetView_ = nullptr;
  QScrollArea* sheetScroll_ = nullptr;
  std::unique_ptr<SheetRenderer> renderer_;
  SheetRenderRun renderRun_;
  QPointer<QProgressBar> fallbackProgressBar_, fallbackSpinner_;
  QPointer<QPushButton> fallbackCancelButton_;
  QPointer<QWidget> closeGuardedWindow_;
  // While the close question is open a rendered print waits here: its panel
  // would open over the question. It goes on when the window stays.
  bool askingToClose_ = false;
  std::function<void()> printAfterQuestion_;
  std::shared_ptr<SheetLayoutDomainIntegrating> resolvedDomain_;
  bool domainResolved_ = false;
  bool viewLoaded_ = false;
  bool isPrinterMenuOpen_ = false;
  bool printerMenuNeedsRebuild_ = false;
  bool isSyncingSelection_ = false;
  bool isSyncingRIPModes_ = false;
  // Completions check it so a closed window is never called.
  std::shared_ptr<SheetLayoutViewController*> alive_;

  // Image table rows: one controller per image on the sheet, kept across
  // reloads; rows hold their delegate weakly, so it dies with the window.
  void fillImageQueueRows();
  bool imageQueueListsSheetOrder() const;
  void showInRow(ImageSelectionTableViewRowViewController& row, const PlacedImage& image);
  void appendImageQueueRows();
  bool rowsDue_ = false;
  std::map<UUID, ImageSelectionTableViewRowViewController*> rowControllers_;
  std::shared_ptr<ImageSelectionRowDelegate> rowDelegate_;
  // The preview each row's thumbnail was made from, so a reload makes only
  // the thumbnails whose preview changed.
  struct ThumbnailSource {
    std::weak_ptr<const platform::Bitmap> preview;
    int side = 0;
  };
  std::map<UUID, ThumbnailSource> thumbnailSources_;
  // Images opened in this turn of the event loop, added together after it.
  std::vector<std::filesystem::path> imagesToAdd_;
  // Colour, printer and paper controls.
  void buildPaperControls(QFormLayout* form);
  void connectOutputSideActions();
  void selectCurrentPrinterItem();
  // The first printer the printer pop-up lists, or none.
  std::optional<std::string> firstListedPrinter() const;
  // Printing.
  void buildPrintingControls(QFormLayout* form, QWidget* parent);
  void connectPrintingActions();
  void observeWindowKeyState();
  int pendingPrints_ = 0;
  std::optional<std::uint64_t> sending_;
  std::uint64_t sendsBegun_ = 0;
  // The jobs this window observes (until it closes or they end), and what
  // it told of each.
  struct JobSeen {
    std::shared_ptr<void> observation;
    std::optional<std::uint64_t> send;
    QString stoppedText;
  };
  std::map<const SheetPrintJob*, JobSeen> jobsSeen_;
  void sendProgressed(const std::string& printer, double fraction);
  QPointer<QWidget> keyObservedWindow_;
  std::weak_ptr<platform::MenuItem> claimedPrintMenuItem_;
  struct PrintMenuOriginal {
    const void* target = nullptr;
    std::string selector;
    std::function<void()> action;
    std::function<bool()> validate;
  };
  std::optional<PrintMenuOriginal> printMenuOriginal_;
};

template <class Result>
void SheetLayoutViewController::startRender(
    const std::string& title,
    std::function<Result(SheetRenderer&, SheetDocument, const SheetRenderer::Progress&)> work,
    std::function<void(Result)> completion, std::function<bool(const Result&)> inPlace) {
  auto token = beginRender(title);
  if (!token) return;
  SheetRenderer* renderer = &this->renderer();
  SheetDocument document = sheetView_->model().document();
  std::vector<std::filesystem::path> sources;
  for (const auto& image : document.images) sources.push_back(image.sourceURL);
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  renderQueue_.async([token, work = std::move(work), completion = std::move(completion),
                      inPlace = std::move(inPlace), renderer, document = std::move(document), weak,
                      cache = cache_, sources = std::move(sources)]() mutable {
    const SheetRenderer::Progress progress = [weak](const std::string& text, double fraction) {
      platform::mainQueue().async([weak, text, fraction] {
        auto alive = weak.lock();
        if (alive && *alive) (*alive)->renderProgressed(text, fraction);
      });
    };
    auto result = std::make_shared<Result>(
        withPublishedToken(token, [&] { return work(*renderer, std::move(document), progress); }));
    platform::mainQueue().async([weak, token, result, completion = std::move(completion),
                                 inPlace = std::move(inPlace)] {
      auto alive = weak.lock();
      if (!alive || !*alive) return;
      if ((*alive)->finishRender(token, inPlace && inPlace(*result))) completion(std::move(*result));
    });
    // What the render pulled out of the files goes back; the next render
    // waits for it on this queue.
    cache->releaseDecodedPixels(sources);
  });
}

}  // namespace app
