#pragma once
// The manual correction-curve dialog: the control-point editor, the active
// point's input and output in percent, OK (which reads "Reset" while the
// pointer came onto it with Alt held, and then empties the curve) and loading
// the points from a Photoshop .acv file. The editor broadcasts the curve on
// every change; the dialog posts only for Reset. The opener sets
// cachedControlPoints and outputCurve before the dialog is first shown.
// Main thread only.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;

namespace platform {
class NotificationCenter;
}

namespace app {

class v2CurveEditorView;

class v2ManualCurveViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "v2ManualCurveViewController";
  static constexpr const char* controllerIdentifier = "v2ManualCurveViewController";

  // Posts through `center` (the default centre when null); panels and
  // alerts go through `services`.
  explicit v2ManualCurveViewController(QWidget* parent = nullptr, platform::NotificationCenter* center = nullptr,
                                       CurveFilesServices services = {});
  ~v2ManualCurveViewController() override;

  static void registerScene();

  double currentInputValue = 0;
  double currentOutputValue = 0;
  std::vector<double> outputCurve;
  std::vector<QPointF> cachedControlPoints;

  v2CurveEditorView* curveEditor() const { return curveEditor_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* loadACVButton() const { return loadACVButton_; }
  QLineEdit* inputValueLabel() const { return inputValueLabel_; }
  QLineEdit* outputValueLabel() const { return outputValueLabel_; }

  // Runs once, before the first show; the opener may call it earlier.
  void viewDidLoad();

  // Actions.
  void didPressLoadACV();
  void didPressOKButton();
  void inputLabelDidChange();
  void outputLabelDidChange();

  void handleOKButton(QPushButton* sender);
  void loadACVCurve();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Editing;
  void manualCurveEditorDidMovePoint(double x, double y);
  void setActivePointFromFields(QLineEdit* sender);
  void reset();

  platform::NotificationCenter& center_;
  CurveFilesServices services_;
  std::shared_ptr<Editing> editing_;
  bool loaded_ = false;
  v2CurveEditorView* curveEditor_;
  QPushButton* okButton_;
  QPushButton* loadACVButton_;
  QLineEdit* inputValueLabel_;
  QLineEdit* outputValueLabel_;
};

}  // namespace app
