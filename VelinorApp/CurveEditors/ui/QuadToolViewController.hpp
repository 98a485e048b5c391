#pragma once
// What the printer-model migration and channel remapping windows share on
// screen: the open button and file name, the drop view (holding the two
// graphs), the options (printer pop-up, auto-install, reset, and save, which
// reads "Reset" on an Alt hover over an open curve), and the ways a file
// comes in. The windows lay the parts out and show their model. Main thread
// only.
#include "VelinorApp/Common/VLNExternalFileOpening.hpp"
#include "VelinorApp/CurveEditors/QuadToolSession.hpp"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace app {

class FWDropView;
class OptionResetHover;
class QuadCurveGraph;

class QuadToolViewController : public QWidget, public VLNExternalFileOpening {
  Q_OBJECT

 public:
  ~QuadToolViewController() override;

  std::set<std::string> handledExtensions() const override { return {"quad"}; }
  bool openFile(const std::filesystem::path& file) override;

  FWDropView* dropView() const { return dropView_; }
  QuadCurveGraph* originalGraph() const { return originalGraph_; }
  QuadCurveGraph* outputQuadGraph() const { return outputQuadGraph_; }
  QLabel* quadFileName() const { return quadFileName_; }
  QWidget* optionsStackView() const { return optionsStackView_; }
  QComboBox* printerModelPopupMenu() const { return printerModelPopupMenu_; }
  QCheckBox* autoInstallCheckbox() const { return autoInstallCheckbox_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* resetButton() const { return resetButton_; }
  QPushButton* openButton() const { return openButton_; }
  QString defaultSaveTitle() const;

  // Actions.
  void openQuadButtonPressed();
  void didUpdatePrinterModel();
  // A button titled exactly "Reset" resets; anything else saves.
  void handleSaveButton(QPushButton* sender);
  void receiveDroppedFiles(const std::vector<std::filesystem::path>& files);

  // The model's answer, then the window shows it.
  bool loadQuadFile(std::shared_ptr<QuadDataFile> file);
  void migrate(const std::string& printerModel);
  void resetToOpenedCurve();

 protected:
  explicit QuadToolViewController(QuadToolSession& session, QWidget* parent = nullptr);
  // Fills the pop-up, hides the options, disables reset, arms the hover.
  void viewDidLoad();

  virtual bool modelLoad(std::shared_ptr<QuadDataFile> file) = 0;
  virtual void modelMigrate(const std::string& printerModel) = 0;
  virtual void modelReset() = 0;
  virtual void modelSave() = 0;
  // Everything the window shows of its model.
  virtual void showModel() = 0;
  // The graphs from the model.
  void refreshGraphs(QuadCurveGraph* original, QuadCurveGraph* working);
  void selectPrinterModel();

 private:
  class Drops;
  QuadToolSession& session_;
  std::shared_ptr<Drops> drops_;
  FWDropView* dropView_;
  QuadCurveGraph* originalGraph_;
  QuadCurveGraph* outputQuadGraph_;
  QLabel* quadFileName_;
  QWidget* optionsStackView_;
  QComboBox* printerModelPopupMenu_;
  QCheckBox* autoInstallCheckbox_;
  QPushButton* saveButton_;
  QPushButton* resetButton_;
  QPushButton* openButton_;
  OptionResetHover* saveHover_ = nullptr;
};

}  // namespace app
