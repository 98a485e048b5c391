/*
 * Drives one model from buttons, drops, notifications and file panels, and draws what the model
 * yields. A change to the image, curve, ramps, mirroring or segment goes into the model first and
 * is followed by updatePreview, which refreshes the save button and asks the model for a recipe.
 * Both saves obtain their picture before the panel opens, keep the save button disabled through
 * saving_ while the file is written, and end in finishSave. Panel and completion callbacks go
 * through a guarded pointer, so a window closed in the meantime is left alone.
 */
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"

#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"
#include "VelinorApp/Negatives/ui/ProofSaving.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/Sheets/ui/DescendantControl.hpp"
#include "platform/core/AlertRefusal.hpp"
#include "platform/core/Error.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/SymbolImages.hpp"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

void DigitalNegativeViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<DigitalNegativeViewController>(); });
}

DigitalNegativeViewController::DigitalNegativeViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("DigitalNegativeViewController");
  setWindowTitle("Digital Negative");
  auto* root = new QVBoxLayout(this);

  auto* bar = new QHBoxLayout;
  auto* openButton = new QPushButton("Open Image…", this);
  openButton->setObjectName("openImageButton");
  auto* importButton = new QPushButton("Import Curve…", this);
  importButton->setObjectName("importLUTButton");
  // The action names let a control be found by what it triggers, as the lookup of
  // "openImagePressed:" below does. They do not replace the click connections made further down.
  setControlAction(importButton, "importLUTPressed:");
  // Starter curves and the curve editor, beside the curve import.
  auto* curvesButton = new QPushButton(QString(DNCurveContainerViewController::title) + "…", this);
  curvesButton->setObjectName("showDNCurveContainerButton");
  mirrorCheckbox_ = new QCheckBox("Mirror", this);
  mirrorCheckbox_->setObjectName("mirrorCheckbox");
  previewControl_ = new SegmentedControl({"Image", "Negative", "Corrected", "Measured Proof", "Corrected Proof"}, this);
  previewControl_->setObjectName("previewControl");
  saveButton_ = new QPushButton("Save Negative", this);
  saveButton_->setObjectName("saveButton");
  setControlAction(saveButton_, "savePressed:");
  bar->addWidget(openButton);
  bar->addWidget(importButton);
  bar->addWidget(curvesButton);
  bar->addSpacing(12);
  bar->addWidget(previewControl_);
  bar->addWidget(mirrorCheckbox_);
  bar->addStretch();
  bar->addWidget(saveButton_);
  root->addLayout(bar);

  curveLabel_ = new QLabel(this);
  curveLabel_->setObjectName("curveLabel");
  root->addWidget(curveLabel_);

  imageView_ = new ColorPreviewImageView(this);
  imageView_->setObjectName("imageView");
  imageView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // This layout belongs to the preview itself, so the large button sits centred on top of the
  // empty view until revealControls hides it.
  auto* stack = new QVBoxLayout(imageView_);
  openImageIconButton_ = new QPushButton(imageView_);
  openImageIconButton_->setObjectName("openImageIconButton");
  openImageIconButton_->setToolTip("Open an image");
  openImageIconButton_->setIconSize(QSize(64, 64));
  openImageIconButton_->setFlat(true);
  openImageIconButton_->setMinimumSize(120, 100);
  setControlAction(openImageIconButton_, "openImagePressed:");
  stack->addWidget(openImageIconButton_, 0, Qt::AlignCenter);
  root->addWidget(imageView_, 1);

  // The large open button takes a symbol, or the fullwidth plus sign.
  if (auto* b = descendantControl(this, "openImagePressed:")) {
    platform::SymbolImages::applySymbol(b, {"photo.badge.plus", "photo.on.rectangle.angled", "photo"}, "\uFF0B");
    // No icon means the button shows text, which needs a much larger font to stand in for a 64 by
    // 64 symbol.
    if (b->icon().isNull()) {
      QFont large = b->font();
      large.setPointSize(48);
      b->setFont(large);
      // Not every desktop font has the fullwidth sign.
      if (!QFontMetrics(large).inFontUcs4(0xFF0B)) b->setText("+");
    }
  }

  connect(openButton, &QPushButton::clicked, this, [this] { openImagePressed(); });
  connect(openImageIconButton_, &QPushButton::clicked, this, [this] { openImagePressed(); });
  connect(importButton, &QPushButton::clicked, this, [this] { importLUTPressed(); });
  connect(curvesButton, &QPushButton::clicked, this, [] { DNCurveContainerViewController::showWindow(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { savePressed(); });
  connect(mirrorCheckbox_, &QCheckBox::toggled, this, [this](bool on) {
    model_.options.mirrorHorizontal = on;
    updatePreview();
  });
  connect(previewControl_, &SegmentedControl::activated, this, [this](int index) {
    model_.selectedSegment = index;
    updatePreview();
  });

  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(NotificationNames::didUpdateCorrectionCurve, [this](const platform::Notification& n) {
    // The pointer form of any_cast gives null for another payload type instead of throwing. Such a
    // notification, like an empty curve, leaves the present curve in place.
    const auto* curve = std::any_cast<std::vector<double>>(&n.object);
    if (!curve || curve->empty()) return;
    model_.curveUpdated(*curve);
    updateCurveLabel();
    updatePreview();
  }));
  observers_.push_back(center.addObserver(NotificationNames::updatedColorInkArrays, [this](const platform::Notification& n) {
    const auto* ramps = std::any_cast<std::vector<std::vector<shared::CIELab>>>(&n.object);
    if (ramps) setColorRamps(*ramps);
  }));
  observers_.push_back(center.addObserver(didDragImageNotification,
                                          [this](const platform::Notification& n) { imageWasDropped(n); }));

  {
    // setChecked would otherwise emit toggled, whose handler writes the option back and redraws.
    // The inner scope lifts the block again right after the box shows the model's value.
    const QSignalBlocker block(mirrorCheckbox_);
    mirrorCheckbox_->setChecked(model_.options.mirrorHorizontal);
  }
  // Index 2 is "Corrected", counting from 0 in the list given to the control. The model's copy is
  // set alongside so that the two agree from the start.
  previewControl_->setSelectedSegment(2);
  model_.selectedSegment = 2;
  // These two stay hidden until an image is opened or dropped, or a curve is imported.
  previewControl_->hide();
  mirrorCheckbox_->hide();
  updateCurveLabel();
  updatePreview();
}

void DigitalNegativeViewController::setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels) {
  services_.alerts = alerts;
  services_.panels = panels;
}

platform::AlertPresenter& DigitalNegativeViewController::alerts() const { return services_.alertPresenter(); }

platform::FilePanelPresenter& DigitalNegativeViewController::panels() const { return services_.panelPresenter(); }

// Unlike the notification path, this filters nothing: nullopt or an empty list replaces the curve
// held so far.
void DigitalNegativeViewController::setCorrectionCurve(std::optional<std::vector<double>> curve) {
  model_.correctionCurve = std::move(curve);
  updateCurveLabel();
  updatePreview();
}

void DigitalNegativeViewController::setCurveName(std::optional<std::string> name) {
  model_.curveName = std::move(name);
  updateCurveLabel();
}

void DigitalNegativeViewController::setColorRamps(const std::vector<std::vector<shared::CIELab>>& ramps) {
  // An empty list keeps the ramps already held. The notification observer relies on this check, as
  // it tests only the payload type.
  if (ramps.empty()) return;
  model_.colorRampsUpdated(ramps);
  updatePreview();
}

void DigitalNegativeViewController::updateCurveLabel() {
  curveLabel_->setText(QString::fromStdString(model_.curveLabelText()));
}

void DigitalNegativeViewController::updateSaveButton() {
  saveButton_->setText(QString::fromStdString(model_.saveButtonTitle()));
  // The button does not follow saving_ by itself, so code that changes the flag has to call this
  // method afterwards.
  saveButton_->setEnabled(!saving_ && model_.saveButtonEnabled());
}

// There are three outcomes. A recipe that renders is shown; one that fails in mode 0, 1 or 2 keeps
// the old picture; with no recipe, or a failed render in a higher mode, the opened picture is
// shown if there is one.
void DigitalNegativeViewController::updatePreview() {
  // Comes first because the paths below return early, and the button must be right on each of
  // them.
  updateSaveButton();
  if (const auto recipe = model_.previewRecipe()) {
    const QImage picture = renderedPicture(*recipe);
    if (!picture.isNull()) {
      imageView_->setImage(picture);
      return;
    }
    // A negative that renders nothing leaves what the view showed.
    if (model_.previewMode() <= 2) return;
  }
  if (!openedNSImage_.isNull()) imageView_->setImage(openedNSImage_);
}

void DigitalNegativeViewController::showOpenedImage(const OpenedImage& opened) {
  // Stored before updatePreview runs, which falls back to this picture.
  openedNSImage_ = opened.picture;
  std::optional<double> resolution;
  if (opened.url) {
    try {
      resolution = platform::readImageHeader(*opened.url).dpiX;
    } catch (const platform::Error&) {
      // Read once already; a header that no longer reads leaves the negative without one.
    }
  }
  // The stem drops the folder and the last extension, so "scans/portrait.v2.tif" is passed as
  // "portrait.v2". An image without a file passes neither name nor resolution.
  model_.showOpenedImage(opened.image, opened.url ? std::optional(opened.url->stem().string()) : std::nullopt,
                         resolution);
  updatePreview();
}

void DigitalNegativeViewController::revealControls() {
  openImageIconButton_->hide();
  previewControl_->show();
  mirrorCheckbox_->show();
}

void DigitalNegativeViewController::openImagePressed() {
  const auto opened = chooseOpenedImage(services_);
  if (!opened) return;
  showOpenedImage(*opened);
  revealControls();
}

void DigitalNegativeViewController::imageWasDropped(const platform::Notification& notification) {
  // The observer is registered by name alone, so drops on other previews are reported here too.
  // imageView_ goes along to tell them apart, and an empty result leaves the window unchanged.
  const auto dropped = droppedImage(notification, imageView_);
  if (!dropped) return;
  showOpenedImage(*dropped);
  revealControls();
}

std::optional<CorrectionDomain> DigitalNegativeViewController::askCurveDomain(const std::filesystem::path& file) {
  platform::AlertRequest request;
  request.messageText = curveDomainQuestionMessage();
  request.informativeText = curveDomainQuestionInformative(file);
  request.buttons = {appliedToNegativeButton, appliedToPositiveButton};
  const auto answer = alerts().runModal(request);
  // Tested before the button index is read, otherwise a refused alert would come out as one of the
  // two domains.
  if (platform::alertsRefused()) return std::nullopt;
  // Buttons count from 0 in the order listed above, so 1 is the positive; every other index is
  // taken as the negative.
  return answer.buttonIndex == 1 ? CorrectionDomain::positive : CorrectionDomain::negative;
}

void DigitalNegativeViewController::showAlert(const std::string& message, const std::string& informative) {
  platform::AlertRequest request;
  request.messageText = message;
  request.informativeText = informative;
  request.style = platform::AlertStyle::warning;
  alerts().runModal(request);
}

void DigitalNegativeViewController::importLUTPressed() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.allowedTypes = {"cube", "sdn"};
  // The panel answers through a callback, possibly after this window is gone. QPointer turns null
  // when the widget is destroyed, which the callback checks first.
  QPointer<DigitalNegativeViewController> self(this);
  platform::Sheets::beginPanel(panels(), request, window(), [self](platform::FilePanelResponse response) {
    if (!self || !response.confirmed || response.paths.empty()) return;
    const auto& file = response.paths.front();
    std::string refusal;
    const auto imported = importCorrectionCurve(
        file, [self](const std::filesystem::path& asked) { return self->askCurveDomain(asked); }, &refusal);
    if (!imported) {
      // The refusal is a phrase that continues the file name. For "a.cube" and "holds no table"
      // the alert adds a blank line and then “a.cube” holds no table, closed by a full stop. An
      // empty refusal leaves the general text alone.
      self->showAlert(cantReadCurveMessage,
                      refusal.empty() ? std::string(cantReadCurveInformative)
                                      : std::string(cantReadCurveInformative) + "\n\n\u201C" +
                                            file.filename().string() + "\u201D " + refusal + ".");
      return;
    }
    self->model_.takeImport(*imported);
    self->updateCurveLabel();
    self->updatePreview();
    // revealControls is not called here because it would also hide the large open button, which is
    // still needed while no photograph is open.
    self->previewControl_->show();
    self->mirrorCheckbox_->show();
  });
}

// Only modes 2 and 4 lead to a save; in the others a call does nothing.
void DigitalNegativeViewController::savePressed() {
  const int mode = model_.previewMode();
  if (mode == 4) saveSoftProof();
  else if (mode == 2) saveNegative();
}

void DigitalNegativeViewController::saveNegative() {
  // Obtained before the panel opens and captured by its callback, so the file gets the negative as
  // of the click. The exporter and resolution are read later, when the panel is confirmed.
  const auto negative = model_.fullNegative();
  if (!negative) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.suggestedName = model_.proposedNegativeName();
  request.allowedTypes = {"tiff", "tif"};
  request.canCreateDirectories = true;
  // Shared because it must outlive this function: onTypeChoice writes it while the panel is up and
  // the confirmation reads it. The starting 0 is the first choice, for a user who never touches
  // the list.
  auto chosen = std::make_shared<int>(0);
  platform::FilePanelExtras extras;
  extras.typeChoices = {{"16-bit TIFF", {"tiff", "tif"}}, {"8-bit TIFF", {"tiff", "tif"}}, {"PNG (8-bit)", {"png"}}};
  extras.onTypeChoice = [chosen](int index) { *chosen = index; };
  QPointer<DigitalNegativeViewController> self(this);
  platform::Sheets::beginPanel(panels(), request, window(), [self, chosen, negative](platform::FilePanelResponse r) {
    if (!self || !r.confirmed || r.paths.empty()) return;
    // The index follows the order of typeChoices: 1 is the 8-bit TIFF, 2 the PNG, and anything
    // else falls to the 16-bit TIFF.
    const NegativeFileFormat format = *chosen == 2   ? NegativeFileFormat::png8
                                      : *chosen == 1 ? NegativeFileFormat::tiff8
                                                     : NegativeFileFormat::tiff16;
    const auto file = r.paths.front();
    // Copied out of the model so that the background write touches neither the window nor the
    // model, which may change or go away meanwhile.
    const NegativeExporter exporter = self->model_.negativeExporter;
    const std::optional<double> resolution = self->model_.sourceResolution;
    // Set before the write starts, so the button cannot begin a second save until finishSave
    // clears the flag.
    self->saving_ = true;
    self->updateSaveButton();
    writeInBackground([exporter, negative, file, format, resolution] {
                        return exporter.exportImage(*negative, file, format, resolution);
                      },
                      [self, file](bool written) {
                        if (self) self->finishSave(written, file);
                      });
  }, std::move(extras));
}

void DigitalNegativeViewController::saveSoftProof() {
  if (!model_.ciImage) return;
  // The redraw must follow even when no proof comes back, which is why the test for an empty proof
  // stands after it.
  const auto proof = model_.softProof(*model_.ciImage);
  updatePreview();  // the filter now holds the full-size image
  if (!proof) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.suggestedName = model_.proposedSoftProofName();
  request.allowedTypes = {"tiff", "tif"};
  request.canCreateDirectories = true;
  QPointer<DigitalNegativeViewController> self(this);
  // Here saving_ follows the busy reports of the panel helper instead of being set by hand as in
  // saveNegative; finishSave clears it as well.
  beginProofSavePanel(panels(), request, window(), *proof, [self](bool written, const std::filesystem::path& file) {
    if (self) self->finishSave(written, file);
  }, [self](bool busy) {
    if (!self) return;
    self->saving_ = busy;
    self->updateSaveButton();
  });
}

// Both saves end here. The flag is cleared whether or not the write worked, and before the alert,
// so a failed save does not leave the button locked.
void DigitalNegativeViewController::finishSave(bool written, const std::filesystem::path& file) {
  saving_ = false;
  updateSaveButton();
  if (!written) showCouldNotSave(alerts(), window(), file);
}

}  // namespace app
