#pragma once
// The desktop's way of opening a new e-mail message with an attachment.
// The problem report asks whether it can take the message, then hands it
// over; the mail program is never waited for.

#include <filesystem>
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
  // Opens the message; false when the mail program could not be started.
  virtual bool perform(const MailMessage& message) = 0;
};

}  // namespace app
