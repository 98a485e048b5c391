/*
 * Shows a small window with a text and a busy bar, and processes events itself so that it gets
 * painted while the caller keeps the main thread occupied.
 */
#include "platform/ui/WaitNotice.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {

WaitNotice::WaitNotice(const QString& title, const QString& text) : window_(std::make_unique<QWidget>()) {
  window_->setObjectName(objectName);
  window_->setWindowTitle(title);
  window_->setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto* layout = new QVBoxLayout(window_.get());
  auto* label = new QLabel(text, window_.get());
  label->setObjectName("waitNoticeText");
  label->setWordWrap(true);
  label->setMinimumWidth(320);
  layout->addWidget(label);
  auto* busy = new QProgressBar(window_.get());
  // An empty range makes the bar show activity without a percentage.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  layout->addWidget(busy);
  window_->show();
  pump();
}

WaitNotice::~WaitNotice() = default;

// Changes the label without processing events; the new text appears once events are next handled,
// as in pump().
void WaitNotice::setText(const QString& text) {
  if (auto* label = window_->findChild<QLabel*>("waitNoticeText")) label->setText(text);
}

// User input stays queued meanwhile, so clicks and keys cannot start other work from inside this
// call.
void WaitNotice::pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace platform
