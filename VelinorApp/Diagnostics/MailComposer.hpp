#pragma once
// The desktop's way of opening a new e-mail message with an attachment.
// The problem report asks whether it can take the message, then hands it
// over; the mail program is never waited for, only watched for a while.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct MailMessage {
  std::vector<std::string> recipients;
  std::string subject;
  std::string body;
  std::filesystem::path attachment;
};

class MailComposer {
 public:
  virtual ~MailComposer() = default;
  // Whether a mail program is set up to take the message.
  virtual bool canPerform(const MailMessage& message) = 0;
  // A mail program that ends with a failure this soon did not show the
  // message; one still running then, or ended with status 0, did.
  static constexpr std::chrono::seconds failureWatch{10};
  // Opens the message; false when the mail program could not be started.
  // `failed` runs later on the main queue, with the exit status, when the
  // program exits non-zero within failureWatch.
  virtual bool perform(const MailMessage& message, std::function<void(int exitStatus)> failed) = 0;
};

}  // namespace app
