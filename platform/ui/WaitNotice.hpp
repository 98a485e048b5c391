#pragma once
// A small window that says what the application waits for when no other
// window is left to say it (a quit finishing a send, a launch waiting for a
// quitting copy). It shows as soon as it is made and goes with the object;
// whoever waits calls pump() so that it is drawn and moved meanwhile.
#include <QString>

#include <memory>

class QWidget;

namespace platform {

class WaitNotice {
 public:
  WaitNotice(const QString& title, const QString& text);
  ~WaitNotice();
  WaitNotice(const WaitNotice&) = delete;
  WaitNotice& operator=(const WaitNotice&) = delete;

  void setText(const QString& text);
  // Draws it: events other than the user's input.
  static void pump();

  static constexpr const char* objectName = "waitNotice";

 private:
  std::unique_ptr<QWidget> window_;
};

}  // namespace platform
