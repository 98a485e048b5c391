#pragma once
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationSegues.hpp"
#include "VelinorApp/Negatives/ImagePreviewModel.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace app {

class ColorPreviewImageView;
class SegmentedControl;
struct OpenedImage;

// The image preview window: a photograph toned with the measured ramp or the
// corrected print's ramp, stretched to paper white and black or kept at the
// measured lightness (simulate Dmax), saved at full size as TIFF or JPEG.
// Follows the linearization window's notifications. Thin view over
// ImagePreviewModel; the full-size write runs on a worker.
class ImagePreviewViewController : public QWidget, public FWDropViewDelegate, public ImagePreviewDestination {
 public:
  static constexpr const char* sceneName = "ImagePreviewViewController";
  static constexpr const char* identifier = "ImagePreviewViewController";
  static void registerScene();

  explicit ImagePreviewViewController(QWidget* parent = nullptr);
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  // What the linearization window sets before showing this one.
  void setOriginalMeasurements(std::vector<shared::CIELab> ramp) override;
  void setCorrectedMeasurements(std::vector<shared::CIELab> ramp) override;
  void setCorrectionCurve(std::optional<std::vector<double>> curve) override;

  ImagePreviewModel& model() { return model_; }
  ColorPreviewImageView* mainImageView() const { return mainImageView_; }
  bool isSaving() const { return saving_; }

  void openImageButtonPressed();
  void didPressSaveImage();

  void dropViewDidReceiveFile(FWDropView& view, const std::filesystem::path& file) override;
  void dropViewDidReceiveFiles(FWDropView&, const std::vector<std::filesystem::path>&) override {}

 private:
  void openFile(const std::filesystem::path& file);
  void showOpenedImage(const OpenedImage& opened);
  void updatePreview();
  void imageWasDropped(const platform::Notification& notification);
  platform::AlertPresenter& alerts() const;
  platform::FilePanelPresenter& panels() const;

  ImagePreviewModel model_;
  CurveFilesServices services_;
  ColorPreviewImageView* mainImageView_ = nullptr;
  QPushButton* saveImageButton_ = nullptr;
  SegmentedControl* colorPreviewSelectionControl_ = nullptr;
  QCheckBox* simulateDmaxButton_ = nullptr;
  QImage openedNSImage_;
  bool saving_ = false;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace app
