#pragma once
#include <string>

#include "platform/core/Error.hpp"

namespace platform {

// A refusal of the print-system layer: a queue name that could steer a path,
// a PPD that is too large, an option that would split into two. Failures of
// the print system itself are results, not errors.
class PrintError : public Error {
 public:
  enum class Kind { invalidQueueName, invalidOptionKey, invalidArgument, tooLarge };
  PrintError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Throws PrintError (invalidQueueName) for an empty name, "/", "..", or a NUL:
// queue names become file names and URL paths. A leading "-" passes: CUPS
// makes such queues, and lp, lpoptions and lpadmin read the word after -d,
// -p or -x as the name whatever it begins with. A tool that takes the name
// as a bare argument gets "--" before it (quadcurves), and lpstat, which
// reads a name after -p only when it does not begin with "-", is never
// given one.
void checkQueueName(const std::string& queue);

}  // namespace platform
