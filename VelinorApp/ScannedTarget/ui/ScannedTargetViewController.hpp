#pragma once
#include <QWidget>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VelinorApp/Common/MeasurementFileReceiver.hpp"
#include "VelinorApp/Common/VLNExternalFileOpening.hpp"
#include "VelinorApp/ScannedTarget/ChartGrid.hpp"
#include "VelinorApp/ScannedTarget/ScannedTargetSession.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace app {

class SampleAreaView;

// The scanned-target window: a thin view over ScannedTargetSession. Loading,
// re-rendering and the calibration run on the user-initiated global queue
// and come back on the main queue only while the window lives.
class ScannedTargetViewController : public QWidget, public VLNExternalFileOpening {
  Q_OBJECT
 public:
  static constexpr const char* sceneName = "Main";
  static constexpr const char* identifier = "ScannedTargetViewController";
  // Registers the scene and its Window-menu item.
  static void registerScene();

  explicit ScannedTargetViewController(QWidget* parent = nullptr);
  // Tests and the file router hand their presenters in.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  // The file router's entry: the image extensions; the load runs in the
  // background and reports its own failure, so opening always answers true.
  std::set<std::string> handledExtensions() const override;
  bool openFile(const std::filesystem::path& file) override;

  void openImage(const std::filesystem::path& file);
  ScannedTargetSession& session() { return session_; }
  SampleAreaView* sampleArea() const { return sampleArea_; }

 private:
  // The turn and flip buttons get the desktop's icons, else their glyphs.
  void applySymbols();
  void openDocument();
  void applyTransformations();
  void showDisplayed(const platform::Image& image);
  void showError(const std::string& text);
  void alert(const ScannedTargetAlert& a, platform::AlertStyle style, std::function<void(std::size_t)> done = {});
  void updateCalibrationStatus();
  void updateTransformControls();
  void reloadTable();
  void sampleModeChanged(int index);
  void chooseGrid();
  // The grid fields' edits: the new count, the cell count and the samples
  // follow; the sampling mode stays.
  void chartRowsChanged(int rows);
  void chartColumnsChanged(int columns);
  void applyGridCounts(int rows, int columns);
  void setGrid(const ChartGrid& grid);
  void runGridConfirmation();
  void updateReadouts(const shared::ColorSample& sample, shared::CIELab& lab);
  void handlePatchSample(const platform::Notification& n);
  void handleCornerClick(const platform::Notification& n);
  void confirmCorner();
  void startDeSkew();
  void startCalibration();
  void confirmCalibrationSample(ScanCalibration::Patch patch);
  void applyCalibration();
  void cancelCalibration();
  void clearCalibrationControls();
  void saveMeasurements();
  void offerOpeningInLinearizationWindow(const std::filesystem::path& file);
  void saveCalibratedImage();

  ScannedTargetSession session_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;
  SampleAreaView* sampleArea_ = nullptr;
  QComboBox* sampleModePopUp_ = nullptr;
  QDoubleSpinBox* fineRotation_ = nullptr;
  QWidget* gridFields_ = nullptr;
  QSpinBox* chartSizeRowLabel_ = nullptr;
  QSpinBox* chartSizeColumnLabel_ = nullptr;
  QLabel* nPatchesLabel_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* sampledRGB_[3] = {};
  QLabel* sampledLab_[3] = {};
  QLabel* sampledColorWell_ = nullptr;
  QLabel* calibrationStatusLabel_ = nullptr;
  QLineEdit* knownL_[3] = {};
  QLabel* measuredL_[3] = {};
  QPushButton* calibrateButton_ = nullptr;
  QPushButton* resetCalibrationButton_ = nullptr;
  QPushButton* saveCalibratedImageButton_ = nullptr;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace app
