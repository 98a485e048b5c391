#pragma once
// The curve editor window: a .quad curve (or the curves of one .vlnc ink
// component) shown as a graph of its channels, adjusted as a whole through a
// QuadEditorModel (limits, boosts, smoothing, gamma, zeroed white point) or
// one channel at a time by control points, and saved as a .quad (installed
// into QuadToneRIP when asked) or as a new component file. Accepting a drawn
// channel folds the whole-curve adjustments into the curve and shows their
// controls at rest, so the drawing is saved as drawn.
//
// Two modes, fixed before the view is set up: starter-curve mode (isSCDN),
// in which the user picks a printer model and a process and a shipped
// starter curve is loaded from the resource folder, and curve editor mode,
// in which the user opens or drops a file.
//
// Main thread. The model's reports from other threads hop synchronously to
// the main queue; they reach the window only while it lives.
#include "VelinorApp/Common/VLNExternalFileOpening.hpp"
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace app {

class FWDropView;
class QuadCurveEditorView;
class QuadCurveGraph;
class RangeSlider;
class VLNOpenBiteTestViewController;

class QuadEditorViewController : public QWidget, public VLNExternalFileOpening {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "QuadEditor";
  static constexpr const char* controllerIdentifier = "QuadEditorViewController";

  QuadEditorViewController();
  ~QuadEditorViewController() override;

  static void registerScene();
  // The window a segue of the digital-negative window opens: "DNStarterCurve"
  // and "SCDNStarterCurve" in starter-curve mode, "DNCurveEditor" in curve
  // editor mode. Null for another segue or when the scene is not registered.
  static std::unique_ptr<QuadEditorViewController> instantiateForSegue(const std::string& segue);

  // Set before viewDidLoad (the segues do so); never changed afterwards.
  bool isSCDN = false;
  // Panels, alerts, notifications and the desktop; the defaults when empty.
  CurveFilesServices services;
  // Where the shipped curves are; the program's resource folder by default.
  std::filesystem::path resourceFolder;

  // Sets the view up once; showing the window does it when nobody did.
  void viewDidLoad();
  bool isViewLoaded() const { return viewLoaded_; }

  // State.
  bool isEditingInkChannel = false;
  int currentlyEditingCurveIndex = 0;
  std::optional<std::vector<double>> preEditChannelData;
  std::optional<VLN_InkComponent> loadedComponent;
  std::optional<std::filesystem::path> loadedComponentURL;
  std::optional<std::string> defaultSaveButtonTitle;
  std::optional<double> openBiteTargetDensity;
  bool isGravure = false;
  bool useOpenBite = false;
  std::optional<std::string> openBiteFileName;
  std::optional<std::string> blockingCurveFileName;
  std::vector<std::string> blockingCurves;
  std::string printerModel = "x800-x890";
  std::string process = "Platinum-Palladium";
  std::vector<std::string> printerModelList;
  std::vector<std::string> processList;
  QuadEditorModel* model() const { return model_.get(); }

  // VLNExternalFileOpening: .vlnc files.
  std::set<std::string> handledExtensions() const override { return {"vlnc"}; }
  bool openFile(const std::filesystem::path& file) override;

  // Loading.
  void loadQuadFile(const std::filesystem::path& file);
  bool loadComponentFile(const std::filesystem::path& file);
  void makeModel(std::shared_ptr<QuadDataFile> document);
  std::shared_ptr<QuadDataFile> readBundledQuad(const std::filesystem::path& file) const;
  void leaveComponentMode();
  void dropFiles(const std::vector<std::filesystem::path>& files);

  // Actions of the controls.
  void didPressOpenQuadFile();
  void didChangeZeroWhitePointCheckbox();
  void didUpdateDisplayAsPigment();
  void didUpdateTotalInkBoostSlider();
  void didUpdateTotalInkBoostTextField();
  void didUpdateBlackInkBoostSlider();
  void didUpdateBlackInkBoostTextField();
  void didChangeBoostAllCheckbox();
  void didUpdateSmoothingTextField();
  void didUpdateSmoothingSlider();
  void didUpdateGammaSlider();
  void didUpdateGammaTextField();
  void didEditLowLimitTextField();
  void didEditHighLimitTextField();
  void didToggleLevelsDisclosureButton();
  void didSelectInkChannel();
  void didPressSmoothInkChannel();
  void didPressZeroInkChannel();
  void didAcceptInkChannelEdit();
  void didCancelInkChannelEdit();
  void didChangePrinterModelSelection();
  void didChangeProcessSelection();
  void didSelectSaveBlockingDensityCurve();
  void didPressSaveQuad();
  // The "showOpenBiteTest" segue: the open-bite window for the chosen
  // photogravure process, or null when it has no open-bite curve here.
  VLNOpenBiteTestViewController* showOpenBiteTest();

  // Starter curves and saving.
  void loadStarterCurve(const std::string& printerModel, const std::string& process);
  std::string suggestedCurveName() const;
  void saveCurve();
  void saveComponent();

  // The values the sliders stand for (the gamma slider's v, etc.).
  double gammaSliderValue() const;
  double totalInkBoostValue() const;
  double blackInkBoostValue() const;
  double currentBlackReadout() const { return blackReadout_; }

  // Controls, for the window's tests.
  QuadCurveGraph* quadGraph() const { return quadGraph_; }
  QuadCurveEditorView* quadCurveEditor() const { return quadCurveEditor_; }
  FWDropView* dropView() const { return dropView_; }
  RangeSlider* levelsSlider() const { return levelsSlider_; }
  QLabel* quadFileNameLabel() const { return quadFileNameLabel_; }
  QLabel* blackInkLimitLabel() const { return blackInkLimitLabel_; }
  QLabel* blockingDensityLabel() const { return blockingDensityLabel_; }
  QComboBox* inkChannelSelectionMenu() const { return inkChannelSelectionMenu_; }
  QComboBox* printerModelPopupMenu() const { return printerModelPopupMenu_; }
  QComboBox* processCurvePopupMenu() const { return processCurvePopupMenu_; }
  QCheckBox* saveInkLimitTestCheckbox() const { return saveInkLimitTestCheckbox_; }
  QCheckBox* autoInstallQuadCurve() const { return autoInstallQuadCurve_; }
  QLabel* limitNoteLabel() const { return limitNoteLabel_; }
  QPushButton* saveQuadButton() const { return saveQuadButton_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Reports;
  class Drops;
  class OpenBite;

  void buildControls();
  void connectControls();
  void setUpLimitSlider();
  void configureMode();
  void setUpStarterCurveMode();
  void showStarterChoice();
  void setUpOpenBiteMode();
  void setUpBlockingDensityMode();
  void enterComponentMode();
  void limitSliderDidChange();
  void didEditLimitTextField(bool low);
  void storeOutput(const std::vector<std::vector<double>>& curves);
  void writeLimitFields();
  void setGlobalControlsEnabled(bool enabled);
  void showNeutralAdjustments();
  void showNewModelsOwnSettings();
  // The slider's knobs at both ends, without telling the model.
  void showFullLimitBand();
  // Under the limit fields: why a typed limit was refused, or nothing.
  void showLimitNote(const std::string& reason = {});
  void endChannelEdit();
  void applyBoostFlags();
  void recompute();
  void showReadout(const std::vector<std::vector<double>>& curves, bool isP700);
  void presentQuad(QuadDataFile& document, const std::vector<std::vector<double>>& curves, const std::string& name);
  void writeComponent(const std::filesystem::path& file, const std::string& text);
  void showMissingTestCurve(const std::string& name);
  // The chosen test curve from the resources; a named one that is missing
  // is reported.
  std::shared_ptr<QuadDataFile> readTestCurve();
  void showGraph(const std::vector<std::vector<double>>& curves);

  // The window's side of the model's reports.
  void quadEditorDidLoad(const std::vector<std::vector<double>>& curves, const std::vector<std::string>& inkList);
  void quadEditorDidUpdate(const std::vector<std::vector<double>>& curves);
  void quadEditorDidScale(const std::vector<std::vector<double>>& curves, double scale);
  void quadEditorDidUpdateAsync(const std::vector<std::vector<double>>& curves);
  void openBiteLimitDidChange(double blackEnd);

  bool viewLoaded_ = false;
  double blackReadout_ = 0;
  std::shared_ptr<Reports> reports_;
  std::shared_ptr<Drops> drops_;
  std::shared_ptr<OpenBite> openBite_;
  std::unique_ptr<QuadEditorModel> model_;
  QPointer<VLNOpenBiteTestViewController> openBiteWindow_;

  FWDropView* dropView_;
  QuadCurveGraph* quadGraph_;
  QuadCurveEditorView* quadCurveEditor_;
  QLabel* quadFileNameLabel_;
  RangeSlider* levelsSlider_;
  QCheckBox* zeroWhitePointCheckbox_;
  QCheckBox* displayAsPigment_;
  QLineEdit* lowLimitTextField_;
  QLineEdit* highLimitTextField_;
  QLabel* lowLimitUnitLabel_;
  QLabel* highLimitUnitLabel_;
  QLabel* limitNoteLabel_;
  QSlider* totalInkBoostSlider_;
  QLineEdit* totalInkBoostTextField_;
  QCheckBox* boostAllCheckbox_;
  QSlider* blackInkBoostSlider_;
  QLineEdit* blackInkBoostTextField_;
  QLineEdit* curveSmoothingTextField_;
  QSlider* curveSmoothingSlider_;
  QSlider* gammaSlider_;
  QLineEdit* gammaTextField_;
  QPushButton* saveBlockingDensityButton_;
  QLabel* blockingDensityLabel_;
  QLabel* blackInkLimitLabel_;
  QComboBox* inkChannelSelectionMenu_;
  QWidget* inkChannelSelectionStackView_;
  QWidget* openQuadFileStackView_;
  QPushButton* openQuadFileButton_;
  QWidget* levelsStackView_;
  QToolButton* levelsDisclosureButton_;
  QWidget* SCDNStarterCurveStackView_;
  QComboBox* printerModelPopupMenu_;
  QComboBox* processCurvePopupMenu_;
  QPushButton* dtpOpenBiteUtility_;
  QWidget* saveOptionsVStackView_;
  QCheckBox* saveInkLimitTestCheckbox_;
  QPushButton* saveQuadButton_;
  QCheckBox* autoInstallQuadCurve_;
  QWidget* editInkChannelButtonsStackView_;
  QPushButton* smoothInkChannelButton_;
  QPushButton* zeroInkChannelButton_;
  QPushButton* acceptInkChannelButton_;
  QPushButton* cancelInkChannelButton_;
  QWidget* globalCurveControlsStackView_;
};

}  // namespace app
