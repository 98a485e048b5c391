#pragma once
// The system log. Lines go to the journal with their subsystem and category
// as fields; where no journal runs, to syslog, and where there is no syslog
// either, to standard error, which takes errors and faults only (the journal
// and syslog keep every level). Callable from any thread.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { debug, info, notice, error, fault };

struct LogRecord {
  std::string subsystem;
  std::string category;
  LogLevel level;
  std::string message;
};

class SystemLog {
 public:
  SystemLog(std::string subsystem, std::string category);

  void write(LogLevel level, std::string_view message) const;
  void debug(std::string_view message) const { write(LogLevel::debug, message); }
  void info(std::string_view message) const { write(LogLevel::info, message); }
  void notice(std::string_view message) const { write(LogLevel::notice, message); }
  void error(std::string_view message) const { write(LogLevel::error, message); }
  void fault(std::string_view message) const { write(LogLevel::fault, message); }

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  // Sends every record to the function instead of the system (for tests);
  // an empty function restores the system log.
  static void captureForTesting(std::function<void(const LogRecord&)> capture);

 private:
  std::string subsystem_;
  std::string category_;
};

// A developer trace line ("[PrintQueue] ..."). It goes to the sink the
// application sets (its log), never to standard output, which is a user's
// terminal or a caller's pipe; without a sink it is kept for
// sessionLogLines() alone.
void traceLine(std::string_view line);
// Where trace lines go from now on; an empty function for none. The sink is
// called on the tracing thread.
void setTraceSink(std::function<void(std::string_view)> sink);

// What this process logged since it started, for a problem report: every
// system-log line at info and above (also while a test captures them) and
// every trace line (through the sink's log when one is set), oldest first,
// as "<local time> | <LEVEL> | <subsystem> [<category>] | <message>"
// ("TRACE" and "-" for trace lines kept without a sink). The newest
// `sessionLogCapacity` lines are kept; a first line tells how many earlier
// ones were dropped.
inline constexpr std::size_t sessionLogCapacity = 5000;
std::vector<std::string> sessionLogLines();

}  // namespace platform
