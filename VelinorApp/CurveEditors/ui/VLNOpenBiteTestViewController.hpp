#pragma once
// The open-bite test of direct-to-plate work: a test curve whose input range
// the user cuts with a range slider or two typed limits; the black end of the
// cut curve goes back to the .quad editor window as its ink limit. Reached
// from the editor by the "showOpenBiteTest" segue. Main thread only.
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/DTPOpenBiteModel.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace app {

class QuadCurveGraph;
class RangeSlider;

// The editor window's side: told the black end fraction after every range.
class DTPOpenBiteDelegate {
 public:
  virtual ~DTPOpenBiteDelegate() = default;
  virtual void openBiteLimitDidChange(double blackEnd) = 0;
};

class VLNOpenBiteTestViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* segueIdentifier = "showOpenBiteTest";
  static constexpr const char* controllerIdentifier = "VLNOpenBiteTestViewController";

  // The presenting editor sets the test curve and itself before the view
  // loads; the editor is held weakly, since it may close first.
  VLNOpenBiteTestViewController(std::shared_ptr<QuadDataFile> quadFile, std::weak_ptr<DTPOpenBiteDelegate> openBiteDelegate,
                                QWidget* parent = nullptr);
  ~VLNOpenBiteTestViewController() override;

  // The segue's scene, for editors that present it through the registry.
  static void registerScene();

  std::shared_ptr<QuadDataFile> quadFile;
  std::weak_ptr<DTPOpenBiteDelegate> openBiteDelegate;
  const std::optional<DTPOpenBiteModel>& model() const { return model_; }

  // Actions.
  void didUpdateDisplayAsPigment();
  void didEditLowLimitTextField();
  void didEditHighLimitTextField();

  QuadCurveGraph* quadGraph() const { return quadGraph_; }
  RangeSlider* levelsSlider() const { return levelsSlider_; }
  QLineEdit* lowLimitTextField() const { return lowLimitTextField_; }
  QLineEdit* highLimitTextField() const { return highLimitTextField_; }
  QCheckBox* displayAsPigment() const { return displayAsPigment_; }
  QLabel* limitedBlackLabel() const { return limitedBlackLabel_; }
  // The unit of the two limit fields, and the convention or, after a typed
  // limit was refused, the reason.
  QLabel* lowLimitUnitLabel() const { return lowLimitUnitLabel_; }
  QLabel* highLimitUnitLabel() const { return highLimitUnitLabel_; }
  QLabel* limitNoteLabel() const { return limitNoteLabel_; }

  // "0.85": at most two fraction digits.
  static std::string formatNumber(double value);

 private:
  class Reports;
  void viewDidLoad();
  void rangeChanged();
  void writeLimitFields();
  void showLimitNote(const QString& reason = {});
  QString refusal(bool low, const QString& typed, double position) const;
  void applyLimitsFromSlider();
  void didEditLimitTextField(bool low);
  void quadEditorDidLoad(const std::vector<std::vector<double>>& curves, const std::vector<std::string>& inkList);
  void quadEditorDidUpdate(const std::vector<std::vector<double>>& curves);
  double blackEnd(const std::vector<std::vector<double>>& curves) const;
  double fractionOf(bool low) const;

  std::shared_ptr<Reports> reports_;
  std::optional<DTPOpenBiteModel> model_;
  QLabel* limitedBlackLabel_;
  QuadCurveGraph* quadGraph_;
  RangeSlider* levelsSlider_;
  QCheckBox* zeroWhitePointCheckbox_;
  QCheckBox* displayAsPigment_;
  QLineEdit* lowLimitTextField_;
  QLineEdit* highLimitTextField_;
  QLabel* lowLimitUnitLabel_;
  QLabel* highLimitUnitLabel_;
  QLabel* limitNoteLabel_;
};

}  // namespace app
