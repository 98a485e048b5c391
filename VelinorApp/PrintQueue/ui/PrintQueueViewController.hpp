#pragma once
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace shared {
class SorvaneDatabase;
}
namespace platform {
class AlertPresenter;
}

namespace app {

class PrintQueueModel;
class PrintQueueWorker;

// The print queue window: a thin view over PrintQueueModel. It is the
// worker's delegate through a token that dies with the window, carries the
// media checkpoint as a sheet, and reloads on every worker change and render
// pool notification.
class PrintQueueViewController : public QWidget {
  Q_OBJECT
 public:
  using DatabaseSource = std::function<std::shared_ptr<shared::SorvaneDatabase>()>;
  // The shared worker and store unless given.
  explicit PrintQueueViewController(PrintQueueWorker* worker = nullptr, DatabaseSource database = {},
                                    QWidget* parent = nullptr);
  ~PrintQueueViewController() override;

  void setPresenters(platform::AlertPresenter* alerts) { alerts_ = alerts; }
  PrintQueueModel& model();
  void reload();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Delegate;
  struct State;
  void refreshControls();
  void removeJob();
  platform::AlertPresenter& alerts() const;

  std::unique_ptr<State> state_;
  platform::AlertPresenter* alerts_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* thumbnail_ = nullptr;
  QPushButton* startPause_ = nullptr;
  QPushButton* moveToFront_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* remove_ = nullptr;
};

}  // namespace app
