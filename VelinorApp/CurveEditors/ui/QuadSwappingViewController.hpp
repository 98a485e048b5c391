#pragma once
// The "Ink Channel Remapping" window: one row per output channel with the
// source it copies (or "Empty"), the opened and the resulting curve and
// text, the printer-model pop-up for a migration first, and saving.
// Scene "QuadSwappingScene". Main thread only.
#include "VelinorApp/CurveEditors/QuadChannelRemapping.hpp"
#include "VelinorApp/CurveEditors/ui/QuadToolViewController.hpp"

#include <array>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace app {

class QuadSwappingViewController : public QuadToolViewController {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "QuadSwappingScene";
  static constexpr const char* controllerIdentifier = "QuadSwappingViewController";
  static constexpr int rowCount = QuadChannelRemapping::rowCount;

  explicit QuadSwappingViewController(CurveFilesServices services = {}, QWidget* parent = nullptr);

  static void registerScene();

  const QuadChannelRemapping& model() const { return model_; }
  QWidget* channelRow(int i) const { return rows_[std::size_t(i)]; }
  QLabel* channelNumberLabel(int i) const { return numberLabels_[std::size_t(i)]; }
  QLabel* sourceNameLabel(int i) const { return nameLabels_[std::size_t(i)]; }
  QComboBox* outputSelection(int i) const { return selections_[std::size_t(i)]; }
  QPlainTextEdit* originalQuadTextView() const { return originalText_; }
  QPlainTextEdit* outputQuadTextView() const { return outputText_; }

  // Any row's pop-up action.
  void didSelectPopupItem(int row);

 protected:
  bool modelLoad(std::shared_ptr<QuadDataFile> file) override { return model_.loadQuadFile(std::move(file)); }
  void modelMigrate(const std::string& printerModel) override { model_.migrate(printerModel); }
  void modelReset() override { model_.resetToOpenedCurve(); }
  void modelSave() override { model_.saveRemappedCurve(); }
  void showModel() override;

 private:
  void showChannelRows();
  QuadChannelRemapping model_;
  std::array<QWidget*, rowCount> rows_{};
  std::array<QLabel*, rowCount> numberLabels_{};
  std::array<QLabel*, rowCount> nameLabels_{};
  std::array<QComboBox*, rowCount> selections_{};
  QPlainTextEdit* originalText_;
  QPlainTextEdit* outputText_;
};

// Brings the open remapping window forward or opens one.
class QuadRemappingWindowLauncher {
 public:
  // Null when the scene gives no remapping controller.
  static QuadSwappingViewController* showWindow();
};

}  // namespace app
