#pragma once
#include "platform/core/Presenters.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace app {

class PrintHistoryModel;
struct PrintHistoryEnvironment;

// The print history window: the searchable job list, the detail pane with
// the client card, and the job commands. A thin window over
// PrintHistoryModel; alerts and panels go through the presenters it was
// given (the application's defaults unless set).
class PrintHistoryViewController : public QWidget {
  Q_OBJECT
 public:
  explicit PrintHistoryViewController(QWidget* parent = nullptr);
  ~PrintHistoryViewController() override;

  // How new controllers reach the store, the feature set and the windows
  // they hand jobs to; the launcher sets it at start-up, tests fill it.
  // Null restores the application's own.
  static void setEnvironment(const PrintHistoryEnvironment* environment);

  void setPresenters(platform::AlertPresenter* alerts);
  PrintHistoryModel& model() { return *model_; }

  void reload(bool keepingSelection);
  // The jobs table's context menu for a clicked row (none: outside the rows).
  std::unique_ptr<QMenu> makeJobsMenu(std::optional<std::size_t> clickedRow);
  void renameColors();
  void deleteJob();
  void revealImage(std::optional<std::size_t> clickedRow);

 protected:
  bool event(QEvent* event) override;

 private:
  void showModel();
  void selectionChanged();
  void humanFieldChanged();
  platform::AlertPresenter& alerts() const;

  std::unique_ptr<PrintHistoryModel> model_;
  // Gone with the window, so a list read in the background is never shown
  // in a closed one.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::AlertPresenter* alerts_ = nullptr;
  bool showing_ = false;

  QLineEdit* searchField_;
  QTableWidget* jobsTableView_;
  QLineEdit* jobNameField_;
  QLabel* jobDateLabel_;
  QLineEdit* clientField_;
  QLineEdit* notesField_;
  QLabel* technicalLabel_;
  QLabel* imagesLabel_;
  QLabel* sheetThumbnailView_;
  QTableWidget* imagesTableView_;
  QPushButton* reopenButton_;
  QPushButton* deleteButton_;
  QPushButton* addToQueueButton_;
  QPushButton* exportButton_;
  QPushButton* importButton_;
  QLineEdit* firstNameField_;
  QLineEdit* lastNameField_;
  QLineEdit* businessField_;
  QLineEdit* emailField_;
  QLineEdit* phoneField_;
  QLineEdit* addressField_;
};

}  // namespace app
