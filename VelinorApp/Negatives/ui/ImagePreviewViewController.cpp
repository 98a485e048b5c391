/*
 * Shows an opened photograph either as it is or toned by measurement ramps, and saves the toned
 * result. Images come from the open button, a dropped file or a drop notification, and each ends
 * in showOpenedImage; ramps and the correction curve come from setters or notifications and go
 * into ImagePreviewModel. From that state updatePreview chooses the picture and the state of the
 * controls. Saving hands the full-size image to beginProofSavePanel, and saving_ keeps the save
 * button disabled until the write has reported back.
 */
#include "VelinorApp/Negatives/ui/ImagePreviewViewController.hpp"

#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/ui/ProofSaving.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "platform/core/Error.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

void ImagePreviewViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<ImagePreviewViewController>(); });
}

ImagePreviewViewController::ImagePreviewViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("ImagePreviewViewController");
  setWindowTitle("Image Preview");
  auto* root = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* openButton = new QPushButton("Open Image…", this);
  openButton->setObjectName("openImageButton");
  colorPreviewSelectionControl_ =
      new SegmentedControl({"Original", "Corrected", "Measured", "Corrected as Measured"}, this);
  colorPreviewSelectionControl_->setObjectName("colorPreviewSelectionControl");
  simulateDmaxButton_ = new QCheckBox("Simulate Dmax", this);
  simulateDmaxButton_->setObjectName("simulateDmaxButton");
  saveImageButton_ = new QPushButton("Save Image…", this);
  saveImageButton_->setObjectName("saveImageButton");
  bar->addWidget(openButton);
  bar->addSpacing(12);
  bar->addWidget(colorPreviewSelectionControl_);
  bar->addWidget(simulateDmaxButton_);
  bar->addStretch();
  bar->addWidget(saveImageButton_);
  root->addLayout(bar);
  mainImageView_ = new ColorPreviewImageView(this);
  mainImageView_->setObjectName("mainImageView");
  mainImageView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  root->addWidget(mainImageView_, 1);

  connect(openButton, &QPushButton::clicked, this, [this] { openImageButtonPressed(); });
  connect(saveImageButton_, &QPushButton::clicked, this, [this] { didPressSaveImage(); });
  connect(simulateDmaxButton_, &QCheckBox::toggled, this, [this](bool on) {
    model_.simulateDmax = on;
    updatePreview();
  });
  connect(colorPreviewSelectionControl_, &SegmentedControl::activated, this, [this](int index) {
    model_.selectedSegment = index;
    updatePreview();
  });

  // The callbacks capture this, so their tokens are kept in observers_. It is the last member
  // declared and so the first destroyed, before the model the callbacks use.
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(NotificationNames::updatedColorInkArrays, [this](const platform::Notification& n) {
    // The pointer form of any_cast gives null for a payload of another type, so such a
    // notification is ignored. An empty list is ignored too, and the ramps already in the model
    // stay.
    const auto* ramps = std::any_cast<std::vector<std::vector<shared::CIELab>>>(&n.object);
    if (!ramps || ramps->empty()) return;
    model_.applyColorRamps(*ramps);
    updatePreview();
  }));
  observers_.push_back(center.addObserver(NotificationNames::didUpdateCorrectionCurve, [this](const platform::Notification& n) {
    const auto* curve = std::any_cast<std::vector<double>>(&n.object);
    if (!curve) return;
    model_.correctionCurve = *curve;
    updatePreview();
  }));
  observers_.push_back(center.addObserver(didDragImageNotification,
                                          [this](const platform::Notification& n) { imageWasDropped(n); }));

  // Copies the controls' starting state into the model before the first draw, so the two agree
  // without waiting for a click.
  model_.simulateDmax = simulateDmaxButton_->isChecked();
  model_.selectedSegment = colorPreviewSelectionControl_->selectedSegment();
  updatePreview();
}

void ImagePreviewViewController::setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels) {
  services_.alerts = alerts;
  services_.panels = panels;
}

platform::AlertPresenter& ImagePreviewViewController::alerts() const { return services_.alertPresenter(); }

platform::FilePanelPresenter& ImagePreviewViewController::panels() const { return services_.panelPresenter(); }

void ImagePreviewViewController::setOriginalMeasurements(std::vector<shared::CIELab> ramp) {
  model_.originalMeasurements = std::move(ramp);
  updatePreview();
}

void ImagePreviewViewController::setCorrectedMeasurements(std::vector<shared::CIELab> ramp) {
  model_.correctedMeasurements = std::move(ramp);
  updatePreview();
}

// Only stores the curve and draws nothing, unlike the ramp setters and the curve notification
// above, which redraw at once.
void ImagePreviewViewController::setCorrectionCurve(std::optional<std::vector<double>> curve) {
  model_.correctionCurve = std::move(curve);
}

// Segment 0 shows the opened picture. The other segments try a toned rendering and fall back to
// the opened picture when there is no preview image, no toning or no rendered result. With nothing
// opened the view is left as it is.
void ImagePreviewViewController::updatePreview() {
  simulateDmaxButton_->setVisible(model_.simulateDmaxVisible());
  // The same condition is used when a save starts and ends in didPressSaveImage; keep the two in
  // step.
  saveImageButton_->setEnabled(!saving_ && model_.ciImage.has_value());
  if (model_.segment() != 0 && model_.previewCIImage) {
    if (const auto toned = model_.toned(*model_.previewCIImage)) {
      const QImage picture = renderedPicture(*toned);
      if (!picture.isNull()) {
        mainImageView_->setImage(picture);
        return;
      }
    }
  }
  if (!openedNSImage_.isNull()) mainImageView_->setImage(openedNSImage_);
}

void ImagePreviewViewController::showOpenedImage(const OpenedImage& opened) {
  // Stored before updatePreview runs, as that is the picture it falls back to.
  openedNSImage_ = opened.picture;
  // The stem drops only the last extension: "scan.final.tif" becomes "scan.final". An image that
  // came without a file passes no name.
  model_.showOpenedImage(opened.image, opened.url ? std::optional(opened.url->stem().string()) : std::nullopt);
  mainImageView_->setImage(opened.picture);
  updatePreview();
}

void ImagePreviewViewController::openImageButtonPressed() {
  if (const auto opened = chooseOpenedImage(services_)) showOpenedImage(*opened);
}

// The file is read and its picture made before anything is replaced, so a failure at either step
// leaves the current image in place.
void ImagePreviewViewController::openFile(const std::filesystem::path& file) {
  try {
    const auto image = platform::readImage(file);
    QImage picture = previewPicture(image);
    if (!picture.isNull()) showOpenedImage({std::move(picture), image, file});
  } catch (const platform::Error&) {
    // An unreadable file changes nothing.
  }
}

void ImagePreviewViewController::dropViewDidReceiveFile(FWDropView&, const std::filesystem::path& file) {
  openFile(file);
}

// droppedImage gives nothing unless the sender is this window's own image view, so a drop on
// another preview window is not picked up here.
void ImagePreviewViewController::imageWasDropped(const platform::Notification& notification) {
  if (const auto dropped = droppedImage(notification, mainImageView_)) showOpenedImage(*dropped);
}

// Asking the model for the full-size image disturbs what the preview relies on, so updatePreview
// runs straight afterwards, ahead of the check that may return early.
void ImagePreviewViewController::didPressSaveImage() {
  if (!model_.ciImage) return;
  const auto image = model_.imageToSave();
  updatePreview();  // the filter now holds the full-size image
  if (!image) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.suggestedName = model_.proposedName();
  request.allowedTypes = {"tiff", "tif"};
  request.canCreateDirectories = true;
  // The panel and the write finish later, when this window may be closed, so both callbacks test
  // the guarded pointer. A successful write is silent; only a failure brings up an alert.
  QPointer<ImagePreviewViewController> self(this);
  beginProofSavePanel(panels(), request, window(), *image, [self](bool written, const std::filesystem::path& file) {
    if (self && !written) showCouldNotSave(self->alerts(), self->window(), file);
  }, [self](bool busy) {
    if (!self) return;
    // Kept as a member as well as on the button, because an updatePreview during the write would
    // otherwise enable the button again.
    self->saving_ = busy;
    self->saveImageButton_->setEnabled(!busy && self->model_.ciImage.has_value());
  });
}

}  // namespace app
