#pragma once
// The curve blending window: up to three ink components blended by three
// weight curves drawn in the three-curve control, shown as .quad channels and
// as swatches, saved as a .quad or an ink component. The rules live in
// CurveBlendingSession; this class wires the controls to it. Main thread.

#include "VelinorApp/CurveEditors/MultiCurveControl.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/MeasurementWindows/CurveBlendingSession.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace app {

class ColorSampleView;
class MultiCurveControlView;
class QuadCurveGraph;

class v2QuadCurveBlendingViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "Main";
  static constexpr const char* identifier = "v2QuadCurveBlendingViewController";
  // The scene and its Window-menu item.
  static void registerScene();
  static platform::WindowSpec windowSpec();

  explicit v2QuadCurveBlendingViewController(QWidget* parent = nullptr);
  ~v2QuadCurveBlendingViewController() override;

  // Panels, alerts and the desktop; the application's defaults when empty.
  void setServices(const CurveFilesServices& services) { services_ = services; }
  CurveBlendingSession& session() { return *session_; }

  QuadCurveGraph* quadGraph() const { return quadGraph_; }
  MultiCurveControlView* blendControlView() const { return blendControlView_; }
  ColorSampleView* colorSampleView() const { return colorSampleView_; }
  QLineEdit* inputValueTextField() const { return inputValueTextField_; }
  QLineEdit* outputValueTextField() const { return outputValueTextField_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* saveComponentButton() const { return saveComponentButton_; }
  QComboBox* componentSelectionPopupButton() const { return componentSelectionPopupButton_; }
  QPushButton* blendModeSegment(int segment) const { return blendModeSegments_[std::size_t(segment)]; }
  QCheckBox* scaleAllCheckBox() const { return scaleAllCheckBox_; }
  QPushButton* clearButton(int tag) const { return clearButtons_[std::size_t(tag - 1)]; }
  // The component save in progress, kept until the next one.
  const std::shared_ptr<InkComponentSaveManager>& activeComponentSave() const { return activeComponentSave_; }

  // Actions.
  void didChangeInputTextFieldValue();
  void didChangeOutputTextFieldValue();
  void didPressLoadQuadButton();
  void didPressSaveButton();
  void didPressSaveComponentButton();
  void didChangeComponentSelection();
  void didChangeBlendMode(int segment);
  void scaleAllModeChanged();
  void resetCurrentCurve();
  void clearComponent(int tag);

  // What the control reports.
  void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                  const std::vector<double>& c3);
  void showInputValue(double value);
  void showOutputValue(double value);

 private:
  class Control;
  class Alerts;
  void loadComponent(const VLN_InkComponent& component, int slot);
  void refreshViews();
  void typedPosition(QLineEdit* field, bool input);

  CurveFilesServices services_;
  std::unique_ptr<Alerts> alerts_;
  std::unique_ptr<CurveBlendingSession> session_;
  std::shared_ptr<Control> control_;
  std::shared_ptr<InkComponentSaveManager> activeComponentSave_;

  QuadCurveGraph* quadGraph_ = nullptr;
  MultiCurveControlView* blendControlView_ = nullptr;
  ColorSampleView* colorSampleView_ = nullptr;
  QLineEdit* inputValueTextField_ = nullptr;
  QLineEdit* outputValueTextField_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* saveComponentButton_ = nullptr;
  QComboBox* componentSelectionPopupButton_ = nullptr;
  std::array<QPushButton*, 2> blendModeSegments_{};
  QCheckBox* scaleAllCheckBox_ = nullptr;
  std::array<QPushButton*, 3> clearButtons_{};
};

}  // namespace app
