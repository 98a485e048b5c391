#pragma once
// The linearization window: opens a step-wedge measurement, lets the
// single-channel model smooth it and solve a correction on its queue, shows
// the Lab curves, the table and the linearized .quad channels, posts every
// new correction, and saves the result in seventeen forms.
//
// The model reports through a small delegate the window owns one of per
// model; its reports hop to the main queue and are dropped there once the
// window is gone or the model is no longer the window's. The model guards
// its own fields, so the window's edits go through withLock().

#include "VelinorApp/Common/MeasurementFileReceiver.hpp"
#include "VelinorApp/Common/VLNExternalFileOpening.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationModel.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationSaving.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationWindowRules.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/Responder.hpp"

#include <QPointF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QMimeData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTableWidget;

namespace platform {
class DropOverlay;
}

namespace app {

class InkSampleViewPanelController;
class FWLabView;
class FWLabViewDelegate;
class QuadCurveGraph;
class ProcessProfileSavePanel;

class v3LinearizationViewController : public QWidget,
                                      public VLNExternalFileOpening,
                                      public MeasurementFileReceiver,
                                      public platform::Responder {
  Q_OBJECT
 public:
  static constexpr const char* sceneName = "v3LinearizationScene";
  static constexpr const char* identifier = "Linearization";
  // The scene, its Window-menu item and the file-open destination.
  static void registerScene();

  explicit v3LinearizationViewController(QWidget* parent = nullptr);
  ~v3LinearizationViewController() override;

  // Tests hand their presenters, notification center and process-profile
  // panel in; none means the application's.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);
  void setNotificationCenter(platform::NotificationCenter* center);
  void setProcessProfilePanel(ProcessProfileSavePanel* panel) { processPanel_ = panel; }

  // VLNExternalFileOpening
  std::set<std::string> handledExtensions() const override;
  bool openFile(const std::filesystem::path& file) override;

  // MeasurementFileReceiver (the scanned-target window)
  bool offerCalibrationTargetReading(const std::filesystem::path& file) override;
  void loadMeasurements(const std::filesystem::path& file) override;
  void askHowToGroupMeasurements(const std::filesystem::path& file) override;

  bool offerCalibrationTargetReading(const MeasurementFile& file);
  void loadMeasurements(const MeasurementFile& file);
  void askHowToGroupMeasurements(const MeasurementFile& file);
  // Reads, offers the target reading, loads and asks how to group.
  bool openMeasurementFile(const std::filesystem::path& file);

  void openChromeProfile(const std::filesystem::path& file);
  void openQuadFile(const std::filesystem::path& file);
  void loadQuad(std::shared_ptr<QuadDataFile> quad);

  void setMeasurements(const std::vector<shared::CIELab>& list, bool updateTarget);
  // A cell of the table edited (columns 1 to 3 are L*, a*, b*).
  void editMeasurement(int row, int column, double value);

  // Actions.
  void openMeasurementsButton();
  void openQuadFileButton();
  void openCalibrationTargetMeasurements();
  void chooseChartReferenceFile();
  void showMeasuredPatchGrid();
  void didChangeCorrectionType();
  void didSelectExportFileType();
  void didPressSave();
  void pivotMeasurements();
  void sortMeasurements();
  void revertMeasurements();
  void loadCorrectionToRefine();
  void clearCorrectionToRefine();
  void didSelectCurveType();
  void didUpdateMainSmoothing(int value, bool fromSlider);
  void didUpdateSplineSmoothingTextField();
  void didUpdateSplineSmoothingSlider();
  void didUpdateQuadSmoothing(double value, bool fromSlider);
  void didUpdateInvertQuadCheckbox();
  void showOriginalQuadButton();
  void showSampleViewPanelButtonPressed();
  // Opens the manual curve dialog.
  void showManualCurveDialog();
  // The image preview and digital-negative windows, handed the correction.
  void showDestination(const char* scene, const char* identifier);
  // What a window opened from here gets (manual curve, preview, negatives).
  void prepareForSegue(QWidget* destination);

  // Adds "Refine Existing Correction…" and "Stop Refining" to the File menu
  // once, above Quit, shown only in this kind of window.
  static void installRefineMenuItems();

  // platform::Responder: the File-menu items.
  bool respondsTo(std::string_view selector) const override;
  void perform(std::string_view selector) override;

  std::shared_ptr<SingleChannelLinearizationModel> model() const { return model_; }
  std::shared_ptr<QuadDataFile> quadData() const { return quadData_; }
  const std::optional<PendingBaseCorrection>& pendingBaseCorrection() const { return pendingBaseCorrection_; }
  const std::optional<std::filesystem::path>& userSelectedFolderURL() const { return userSelectedFolderURL_; }
  double rescalingFactor() const { return rescalingFactor_; }
  const std::vector<QPointF>& cachedManualCurveInputs() const { return cachedManualCurveInputs_; }
  platform::DropOverlay* overlay() const { return overlay_; }
  FWLabView* labView() const { return labView_; }
  QuadCurveGraph* quadCurveGraph() const { return quadCurveGraph_; }
  InkSampleViewPanelController* colorSamplePanel() const { return colorSamplePanel_.get(); }

 protected:
  // The table shows the model's list again whenever the window appears.
  void showEvent(QShowEvent* event) override;

 private:
  class Reports;
  friend class Reports;

  platform::AlertPresenter& alerts() const;
  platform::FilePanelPresenter& panels() const;
  MeasurementAlerts measurementAlerts() const { return MeasurementAlerts(alertPresenter_); }
  CurveFilesServices curveFilesServices() const;
  platform::NotificationCenter& center() const;
  platform::AlertResponse showAlert(bool informational, const std::string& title, const std::string& text,
                                    std::vector<std::string> buttons = {});

  void buildControls();
  std::shared_ptr<SingleChannelLinearizationModel> makeModel(const MeasurementFile& file,
                                                             shared::MeasurementDataUsage usage);
  void adoptModel(std::shared_ptr<SingleChannelLinearizationModel> model, std::shared_ptr<Reports> reports);
  void showModel(const std::optional<MeasurementFile>& file, bool resetCurveType);
  // The plot's measured points and curves from the model; its measurements.
  std::optional<std::vector<shared::CIELab>> feedLabViewFromModel();
  void showSmoothedFromModel();
  void observeNotifications();
  void refreshFromModelLists();
  void setDmax(double value);
  void reloadTable();
  void updateRefinementStatus();
  void applyPendingBaseCorrection(SingleChannelLinearizationModel& model);
  void setMainSmoothingRange(const std::optional<std::size_t>& count, bool setValue);
  void updateModelSmoothing(int window);
  void showQuadChannels(const std::vector<std::vector<double>>& channels);

  // Reports of the current model, on the main thread.
  void showLinearizedQuadNow(const std::vector<std::vector<double>>& channels);
  void refreshLabViewNow();
  void updateManualCurve(const platform::Notification& notification);
  void cacheManualCurveControlPoints(const platform::Notification& notification);

  // Drops.
  Qt::DropAction dropOperation(const QMimeData& data) const;
  bool handleDrop(const QMimeData& data);
  void setOverlayActive(bool active);

  // Calibration target and references.
  bool readCalibrationTarget(const MeasurementFile& file, bool reportingFailures);
  void showCalibrationTargetReport(const shared::SorvaneDNTargetRamps& ramps);
  void chooseReferenceFile(const std::optional<MeasurementFile>& file);
  void applyChartReference(const shared::ChartReferenceFile& reference, const std::string& fileName,
                           const std::optional<MeasurementFile>& file);

  // Saves.
  bool checkCorrectionTypeBeforeSaving();
  bool prepareLinearizedQuad();
  void saveLinearizedQuad();
  void saveInkComponent();
  void exportGutenprintCurves();
  std::optional<std::filesystem::path> chooseExportFolder();
  void saveChromeProfile();
  void saveProcessFile();
  void saveMeasurementDataFile();
  void saveModelExport(LinearizationExportType type);

  platform::AlertPresenter* alertPresenter_ = nullptr;
  platform::FilePanelPresenter* panelPresenter_ = nullptr;
  platform::NotificationCenter* center_ = nullptr;
  ProcessProfileSavePanel* processPanel_ = nullptr;

  std::shared_ptr<QuadDataFile> quadData_;
  std::shared_ptr<SingleChannelLinearizationModel> model_;
  std::shared_ptr<Reports> reports_;
  std::shared_ptr<Reports> pendingReports_;
  std::vector<QPointF> cachedManualCurveInputs_;
  std::shared_ptr<FWLabViewDelegate> labDelegate_;
  double rescalingFactor_ = 1.0;
  std::optional<std::filesystem::path> userSelectedFolderURL_;
  std::optional<PendingBaseCorrection> pendingBaseCorrection_;
  std::vector<std::vector<double>> smoothedQuadValues_;
  std::unique_ptr<InkSampleViewPanelController> colorSamplePanel_;
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
  // Read only on the main thread: reports of a gone window go nowhere.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);

  FWLabView* labView_ = nullptr;
  QTableWidget* originalMeasurementsTableView_ = nullptr;
  QLabel* dMaxLabel_ = nullptr;
  QLineEdit* measurementFileNameTextField_ = nullptr;
  QLineEdit* quadFileNameTextField_ = nullptr;
  QPlainTextEdit* quadNotesTextView_ = nullptr;
  QCheckBox* usePositiveGravureCheckBox_ = nullptr;
  QComboBox* exportTypePopUpMenu_ = nullptr;
  QLabel* refinementStatusLabel_ = nullptr;
  QComboBox* curveTypeSelectionMenu_ = nullptr;
  QSlider* mainSmoothingSlider_ = nullptr;
  QLineEdit* mainSmoothingTextField_ = nullptr;
  QSlider* splineSmoothingSlider_ = nullptr;
  QLineEdit* splineSmoothingTextField_ = nullptr;
  QSlider* quadSmoothingSlider_ = nullptr;
  QLineEdit* quadSmoothingTextField_ = nullptr;
  QCheckBox* invertQuadCheckBox_ = nullptr;
  QPushButton* showOriginalQuadGraphButton_ = nullptr;
  QuadCurveGraph* quadCurveGraph_ = nullptr;
  platform::DropOverlay* overlay_ = nullptr;
  bool reloadingTable_ = false;
  bool originalQuadButtonOn_ = true;
};

}  // namespace app
