#pragma once
// The "Printer Model Migration" window: the opened and the migrated curve
// side by side, the printer-model pop-up, the .quad text and saving.
// Scene "QuadFilePrinterModelUpdater". Main thread only.
#include "VelinorApp/CurveEditors/QuadPrinterMigration.hpp"
#include "VelinorApp/CurveEditors/ui/QuadToolViewController.hpp"

class QPlainTextEdit;

namespace app {

class QuadFilePrinterModelUpdaterViewController : public QuadToolViewController {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "QuadFilePrinterModelUpdater";
  static constexpr const char* controllerIdentifier = "QuadFilePrinterModelUpdater";

  explicit QuadFilePrinterModelUpdaterViewController(CurveFilesServices services = {}, QWidget* parent = nullptr);

  static void registerScene();

  const QuadPrinterMigration& model() const { return model_; }
  QuadCurveGraph* quadGraph() const { return originalGraph(); }
  QPlainTextEdit* quadTextView() const { return quadTextView_; }

 protected:
  bool modelLoad(std::shared_ptr<QuadDataFile> file) override { return model_.loadQuadFile(std::move(file)); }
  void modelMigrate(const std::string& printerModel) override { model_.migrate(printerModel); }
  void modelReset() override { model_.resetToOpenedCurve(); }
  void modelSave() override { model_.saveMigratedCurve(); }
  void showModel() override;

 private:
  QuadPrinterMigration model_;
  QPlainTextEdit* quadTextView_;
};

// Brings the open migration window forward or opens one.
class QuadPrinterMigrationWindowLauncher {
 public:
  // Null when the scene gives no migration controller.
  static QuadFilePrinterModelUpdaterViewController* showWindow();
};

}  // namespace app
