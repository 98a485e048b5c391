#include "platform/print/PrintError.hpp"

namespace platform {

void checkQueueName(const std::string& queue) {
  if (queue.empty() || queue.find('/') != std::string::npos || queue.find("..") != std::string::npos ||
      queue.find('\0') != std::string::npos) {
    std::string shown;
    for (char c : queue) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw PrintError(PrintError::Kind::invalidQueueName, "\"" + shown + "\" is not a print queue name.");
  }
}

}  // namespace platform
