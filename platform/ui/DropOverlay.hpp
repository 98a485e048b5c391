#pragma once
#include <QObject>
#include <QPointer>

#include <functional>

class QMimeData;
class QWidget;

namespace platform {

// Receives file drags anywhere over a window's content, above every control
// (text fields included), while clicks still reach the controls: it is not a
// widget on top but an application event filter that takes the drag events of
// the host and everything inside it. The owner answers through the three
// callbacks. Owned by the host.
class DropOverlay : public QObject {
  Q_OBJECT
 public:
  explicit DropOverlay(QWidget* host);
  ~DropOverlay() override;

  // The operation for a drag that enters or moves: Qt::CopyAction or
  // Qt::IgnoreAction (the default without a callback).
  std::function<Qt::DropAction(const QMimeData&)> operationFor;
  // The drop; whether any file was taken.
  std::function<bool(const QMimeData&)> handleDrop;
  // Called with false when a drag leaves or ends.
  std::function<void(bool)> setActive;

  QWidget* host() const { return host_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool covers(QObject* watched) const;
  QPointer<QWidget> host_;
};

}  // namespace platform
