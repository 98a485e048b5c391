/*
 * Refuses ".." anywhere in a name, so "a..b" fails too, while blanks and a single dot pass.
 */
#include "platform/print/PrintError.hpp"

namespace platform {

void checkQueueName(const std::string& queue) {
  if (queue.empty() || queue.find('/') != std::string::npos || queue.find("..") != std::string::npos ||
      queue.find('\0') != std::string::npos)
    throw PrintError(PrintError::Kind::invalidQueueName, "\"" + queue + "\" is not a print queue name.");
}

}  // namespace platform
