#pragma once
// The custom curve creation window: ink strips of a measurement become ink
// rows, each row's role, limit and overlaps go to the multi-ink builder, and
// the builder's channels and curves come back into the Lab graph and the
// quad graph. The rules live in CustomCurveCreationSession; this class
// translates between the controls and it. Main thread.

#include "VelinorApp/MeasurementWindows/CustomCurveCreationSession.hpp"
#include "VelinorApp/Linearization/CustomCurveCreationDelegate.hpp"
#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"
#include "VelinorApp/CurveFiles/SupportedInksets.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSlider;

namespace app {

class MultiCIELabGraph;
class QuadCurveGraph;

class v2CustomCurveCreationViewController : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* sceneName = "Main";
  static constexpr const char* identifier = "v2CustomCurveCreationViewController";
  // The scene and its Window-menu item.
  static void registerScene();
  static platform::WindowSpec windowSpec();

  explicit v2CustomCurveCreationViewController(QWidget* parent = nullptr);
  ~v2CustomCurveCreationViewController() override;

  // Tests hand their presenters in; none means the application's.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);
  CustomCurveCreationSession& session() { return session_; }

  // One ink row; every control carries the row's index as its tag.
  struct InkRow {
    QWidget* stackView = nullptr;
    QComboBox* channelMenu = nullptr;
    QComboBox* typeMenu = nullptr;
    QSlider* limitSlider = nullptr;
    QLineEdit* limitLabel = nullptr;
    QSlider* startingOverlapSlider = nullptr;
    QLineEdit* startingOverlapLabel = nullptr;
    QSlider* endingOverlapSlider = nullptr;
    QLineEdit* endingOverlapLabel = nullptr;
  };
  const InkRow& inkRow(std::size_t row) const { return rows_[row]; }

  MultiCIELabGraph* multiCIELabGraph() const { return multiCIELabGraph_; }
  QuadCurveGraph* quadGraph() const { return quadGraph_; }
  QComboBox* printModelPopupMenu() const { return printModelPopupMenu_; }
  QComboBox* inksetTypePopupMenu() const { return inksetTypePopupMenu_; }
  QComboBox* exportModePopup() const { return exportModePopup_; }
  // Tags 0 … 4; only 0 and 1 have a field.
  QSlider* curvePercentSlider(int tag) const { return percentSliders_[std::size_t(tag)]; }
  QLineEdit* curvePercentTextField(int tag) const { return percentFields_[std::size_t(tag)]; }
  QCheckBox* partitionShapeToggle() const { return partitionShapeToggle_; }
  QPushButton* autoLimitButton() const { return autoLimitButton_; }

  // Actions.
  void openMeasurementData();
  void loadChannels(const MeasurementFile& file);
  void showMeasuredPatchGrid();
  void didChangePrinterModel();
  void saveCurves();
  void inkChannelDidChange(int tag);
  void inkTypeDidChange(int tag);
  void inkLimitSliderDidChange(int tag);
  void inkLimitLabelDidChange(int tag);
  void inkStartingOverlapSliderDidChange(int tag);
  void inkStartingOverlapLabelDidChange(int tag);
  void inkEndingOverlapSliderDidChange(int tag);
  void inkEndingOverlapLabelDidChange(int tag);
  void autoLimitButtonPressed();
  void partitionShapeToggleDidChange();
  void curvePercentDidChange(int tag);
  void curvePercentTextFieldDidChange(int tag);

  // What the builder reports, on the main thread.
  void showQuadCurves(const std::vector<std::vector<double>>& curves);
  void showInkChannels(const CustomCurveCreationDelegate::Channels& channels);
  void refreshInkRows(const CustomCurveCreationDelegate::Channels& channels, std::size_t fromRow);
  void applyChannelAssignments(const CustomCurveCreationDelegate::Classification& rows, std::size_t fromRow);
  void showCurveTypeAssignments(const CustomCurveCreationDelegate::Classification& rows, InksetType inkset);
  void showLabGroups(const std::vector<CustomCurveCreationDelegate::Channels>& groups);

  void updateInkChannelMenus(PrinterModelType model);
  void updateInksetMenu(PrinterModelType model);
  static void selectTypeItem(CurveType type, QComboBox* popup);
  // (ink name, role) of a row's pop-ups; "Not Used" for no selection.
  std::pair<std::string, CurveType> rowSelection(std::size_t row) const;
  void refreshLimitControls();

 private:
  class Reports;
  void buildRows(QGridLayout* grid, int firstLine);
  void showLabChannels(const CustomCurveCreationDelegate::Channels& channels);
  void alert(const std::string& message, const std::string& informative);
  platform::AlertPresenter& alerts() const;
  // Mirrors a row's slider into its field or the other way; the number, or
  // none for a tag outside the rows.
  std::optional<double> mirrorRowEdit(int tag, QSlider* InkRow::*slider, QLineEdit* InkRow::*field, bool fromSlider);
  void limitDidChange(int tag, bool fromSlider);
  void overlapDidChange(int tag, bool starting, bool fromSlider);

  CustomCurveCreationSession session_;
  // Released before the session, so a run still finishing finds no window.
  std::shared_ptr<Reports> reports_;
  PrinterModelNames printerModel_;
  SupportedInksets supportedInksets_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;

  MultiCIELabGraph* multiCIELabGraph_ = nullptr;
  QuadCurveGraph* quadGraph_ = nullptr;
  QComboBox* printModelPopupMenu_ = nullptr;
  QComboBox* inksetTypePopupMenu_ = nullptr;
  QComboBox* exportModePopup_ = nullptr;
  std::array<InkRow, maximumInkRows> rows_{};
  std::array<QSlider*, 5> percentSliders_{};
  std::array<QLineEdit*, 5> percentFields_{};
  QCheckBox* partitionShapeToggle_ = nullptr;
  QPushButton* autoLimitButton_ = nullptr;
};

}  // namespace app
