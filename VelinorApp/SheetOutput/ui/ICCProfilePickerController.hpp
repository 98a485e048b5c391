#pragma once
// The searchable chooser of installed printer profiles, a sheet on the
// layout window. Built in code; the rules live in ICCProfilePicker.
#include "VelinorApp/SheetOutput/ICCProfilePicker.hpp"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace app {

class ICCProfilePickerController : public QDialog {
  Q_OBJECT
 public:
  using Completion = std::function<void(std::optional<ICCProfileInfo>)>;

  ICCProfilePickerController(std::vector<ICCProfileInfo> profiles, std::optional<std::string> selectedPath,
                             const std::string& printerName, QWidget* parent = nullptr);
  ~ICCProfilePickerController() override;

  // Shows the picker window-modal on `window`; the completion runs once, with
  // the chosen profile or none, and the picker deletes itself afterwards.
  void present(QWidget* window, Completion completion);
  // The picker currently up, if any.
  static ICCProfilePickerController* current();

  void searchChanged();
  void chooseTapped();
  void cancelTapped();

  const ICCProfilePicker& model() const { return model_; }
  QLineEdit* searchField = nullptr;
  QTableWidget* table = nullptr;
  QLabel* countLabel = nullptr;
  QPushButton* chooseButton = nullptr;
  QPushButton* cancelButton = nullptr;

 protected:
  // Escape and closing the window cancel.
  void reject() override;

 private:
  void applyFilter();
  void finish(std::optional<ICCProfileInfo> profile);

  ICCProfilePicker model_;
  Completion completion_;
};

}  // namespace app
