#pragma once
#include "VelinorApp/Common/DigitalNegativeCurveReceiver.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/Negatives/DigitalNegativeModel.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace app {

class ColorPreviewImageView;
class SegmentedControl;
struct OpenedImage;

// The digital-negative window: open or drop a photograph, preview it as the
// image, a plain negative, the negative through the correction curve or a
// toned soft proof, and save the full-size negative (16- or 8-bit gray TIFF,
// gray PNG) or the soft proof (TIFF, JPEG). The curve comes from the
// linearization window (hand-over or notifications) or a .cube/.sdn import.
// Thin view over DigitalNegativeModel; full-size writes run on a worker and
// report on the main queue while the window lives.
class DigitalNegativeViewController : public QWidget, public DigitalNegativeCurveReceiver {
 public:
  static constexpr const char* sceneName = "DigitalNegativeViewController";
  static constexpr const char* identifier = "DigitalNegativeViewController";
  static void registerScene();

  explicit DigitalNegativeViewController(QWidget* parent = nullptr);
  // The window's first size: room for a preview, not just the controls.
  QSize sizeHint() const override { return {960, 720}; }
  // Tests hand their presenters in; otherwise the application's.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  void setCorrectionCurve(std::optional<std::vector<double>> curve) override;
  void setCurveName(std::optional<std::string> name) override;
  void setColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps) override;

  DigitalNegativeModel& model() { return model_; }
  ColorPreviewImageView* imageView() const { return imageView_; }
  // Whether a save is still being written.
  bool isSaving() const { return saving_; }

  void openImagePressed();
  void importLUTPressed();
  void savePressed();

 private:
  void updateCurveLabel();
  void updateSaveButton();
  void updatePreview();
  void showOpenedImage(const OpenedImage& opened);
  void revealControls();
  void imageWasDropped(const platform::Notification& notification);
  void saveNegative();
  void saveSoftProof();
  void finishSave(bool written, const std::filesystem::path& file);
  std::optional<CorrectionDomain> askCurveDomain(const std::filesystem::path& file);
  void showAlert(const std::string& message, const std::string& informative);
  platform::AlertPresenter& alerts() const;
  platform::FilePanelPresenter& panels() const;

  DigitalNegativeModel model_;
  CurveFilesServices services_;
  ColorPreviewImageView* imageView_ = nullptr;
  QCheckBox* mirrorCheckbox_ = nullptr;
  SegmentedControl* previewControl_ = nullptr;
  QLabel* curveLabel_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* openImageIconButton_ = nullptr;
  QImage openedNSImage_;
  bool saving_ = false;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace app
