#pragma once
// The modal window in which the user reworks the components of a generated
// ink profile: one component at a time, as a graph of its channels or one
// channel in the hand editor, with black boost and smoothing through a
// .quad editor model, renaming and resetting from the component pop-up's
// context menu, and saving in three modes. Edits the profile in place.
// Main thread only.
#include "VelinorApp/CurveEditors/ComponentCurveSaver.hpp"
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveMath/VLN_Profile.hpp"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;

class QPushButton;
class QSlider;
class QSpinBox;

namespace app {

class QuadCurveEditorView;
class QuadCurveGraph;

class ComponentCurveEditorViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "ComponentCurveEditor";
  static constexpr const char* controllerIdentifier = "ComponentCurveEditorViewController";

  ComponentCurveEditorViewController();
  ~ComponentCurveEditorViewController() override;

  // A new window for the profile, or null when the scene is not registered;
  // the caller shows it modal.
  static std::unique_ptr<ComponentCurveEditorViewController> present(std::shared_ptr<VLN_Profile> profile);
  static void registerScene();

  std::shared_ptr<VLN_Profile> profile;
  // Panels, alerts and the desktop; the application's defaults when empty.
  CurveFilesServices services;

  int componentIndex = 0;
  int channelIndex = 0;
  bool didLoadFirstComponent = false;
  std::vector<std::vector<std::vector<double>>> originalCurves;
  std::map<int, std::vector<CappedChannel>> cappedChannels;
  const QuadEditorModel* model() const { return model_.get(); }

  // Actions.
  void didSelectComponent();
  void componentRightClicked(QPoint at);
  void renameSelectedComponent();
  void resetSelectedComponent();
  void didSelectChannel();
  void didPressSmooth();
  void didPressZero();
  void didAcceptChannelEdit();
  void didResetChannel();
  void applyBlackBoost();
  void didChangeSmoothing();
  void didToggleShowOriginal();
  void didToggleShowInkSum();
  void didToggleGraphAll();
  void didChangeSaveAs();
  void didPressSave();

  void commitModelToComponent();
  void selectComponent(int index);
  void refreshGraph();
  void showChannel(int index, const std::string& title);
  ComponentSaveMode saveMode() const;

  QComboBox* componentMenu() const { return componentMenu_; }
  QComboBox* channelMenu() const { return channelMenu_; }
  QuadCurveGraph* quadGraph() const { return quadGraph_; }
  QuadCurveEditorView* curveEditor() const { return curveEditor_; }
  QSlider* blackBoostSlider() const { return blackBoostSlider_; }
  QCheckBox* boostAllInksCheckbox() const { return boostAllInksCheckbox_; }
  QComboBox* saveAsPopup() const { return saveAsPopup_; }
  QComboBox* stepControl() const { return stepControl_; }
  QWidget* stepSizeStackView() const { return stepSizeStackView_; }
  QMenu* contextMenu() const { return contextMenu_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Reports;
  void loadView();
  void makeModel(const std::vector<std::vector<double>>& curves, const std::vector<std::string>& inkList);
  void refreshAfterModelUpdate();
  void updateStepSize();
  // Only a component the user changed is written back from its model.
  void markEdited() { componentEdited_ = true; }

  std::shared_ptr<Reports> reports_;
  std::unique_ptr<QuadEditorModel> model_;
  bool componentEdited_ = false;

  QComboBox* componentMenu_;
  QComboBox* channelMenu_;
  QuadCurveGraph* quadGraph_;
  QuadCurveEditorView* curveEditor_;
  QWidget* editChannelButtonsStackView_;
  QWidget* editGlobalButtonsStackView_;
  QCheckBox* showOriginalCheckbox_;
  QCheckBox* showInkSumCheckbox_;
  QCheckBox* graphAllCheckbox_;
  QSlider* blackBoostSlider_;
  QCheckBox* boostAllInksCheckbox_;
  QSpinBox* smoothingControl_;
  QComboBox* saveAsPopup_;
  QComboBox* stepControl_;
  QWidget* stepSizeStackView_;
  QPushButton* smoothButton_;
  QPushButton* zeroButton_;
  QPushButton* acceptButton_;
  QPushButton* resetButton_;
  QPushButton* saveButton_;
  QPointer<QMenu> contextMenu_;
};

}  // namespace app
