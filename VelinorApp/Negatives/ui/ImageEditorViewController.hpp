#pragma once
#include "VelinorApp/Negatives/ImageEditorModel.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QSlider;

namespace app {

class EyedropperBadgeView;
class HoldToPreviewButton;
class ImageEditorPreviewView;
class LevelsSlider;
class SegmentedControl;
class ToneCurveEditorView;

// The image editor window: brightness, contrast, highlights, shadows, levels
// and a tone curve of one placed image's edits, with a live (optionally
// toned) preview, a before/after button, a threshold preview while a levels
// handle is dragged with Alt and an eyedropper readout. Every change reaches
// `onChange` at once; a drag makes one undo step, at the release. Thin view
// over ImageEditorModel; main thread only.
class ImageEditorViewController : public QWidget {
 public:
  static constexpr const char* sceneName = "ImageEditorScene";
  static constexpr const char* identifier = "ImageEditorViewController";
  static void registerScene();

  explicit ImageEditorViewController(QWidget* parent = nullptr);
  ~ImageEditorViewController() override;

  // Set before showing; on a loaded view the set-up steps run again.
  void setSourcePreview(std::optional<platform::Image> image);
  void setInitialEdits(const ImageEdits& edits);
  void setColorRamps(std::optional<std::vector<shared::CIELab>> measured,
                     std::optional<std::vector<shared::CIELab>> target);
  std::function<void(const ImageEdits&)> onChange;

  ImageEditorModel& model() { return model_; }
  ImageEditorPreviewView* previewImageView() const { return previewImageView_; }
  LevelsSlider* levelsSlider() const { return levelsSlider_; }
  ToneCurveEditorView* curveEditor() const { return curveEditor_; }
  EyedropperBadgeView* eyedropperBadge() const { return eyedropperBadge_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Field = ImageEditorModel::Field;
  void viewLoadedSteps();
  void controlChanged(QSlider* slider);
  void editTextFieldChanged(Field field);
  void editsDidChange();
  void commit(const ImageEdits& edits, const std::string& actionName);
  void commitUnlessDragging();
  bool midDrag() const;
  void reset();
  void setShowingBefore(bool on);
  void showEditsInControls(const ImageEdits& edits);
  void refreshFields();
  void updatePreview();
  void updateModeControl();
  void readout(QPointF at);
  QSlider* slider(Field field) const;

  ImageEditorModel model_;
  platform::ImageContext ciContext_{platform::WorkingSpace::sRGB};
  ImageEditorPreviewView* previewImageView_ = nullptr;
  SegmentedControl* modeControl_ = nullptr;
  std::map<Field, QSlider*> sliders_;
  std::map<Field, QLineEdit*> fields_;
  ToneCurveEditorView* curveEditor_ = nullptr;
  LevelsSlider* levelsSlider_ = nullptr;
  HoldToPreviewButton* beforeAfterButton_ = nullptr;
  EyedropperBadgeView* eyedropperBadge_ = nullptr;
  // The last mouse event seen anywhere: after a left press or a drag with
  // the left button held the user is still dragging, so a change is not
  // committed yet. Keys (Alt pressed mid-drag, arrows) leave it as it is.
  int lastInputType_ = 0;
  bool lastInputLeftHeld_ = false;
  bool loaded_ = false;
};

}  // namespace app
