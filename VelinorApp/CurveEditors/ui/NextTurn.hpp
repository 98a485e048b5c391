#pragma once
// Runs an action once on the next event-loop turn, however often it was
// asked for before then, and never after its owner is gone: the views
// recompute their curves once per turn of edits. Main thread only.
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace app {

class NextTurn {
 public:
  NextTurn(QObject* owner, std::function<void()> action) : owner_(owner), action_(std::move(action)) {}

  void request() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, owner_, [this] {
      pending_ = false;
      action_();
    });
  }

 private:
  QObject* owner_;
  std::function<void()> action_;
  bool pending_ = false;
};

}  // namespace app
