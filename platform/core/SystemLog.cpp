/*
 * Sends log lines to one system destination and keeps a bounded copy in memory for a problem
 * report. A write first stores the line in the session list unless it is a debug line, then offers
 * it to a test capture, and only without one passes it to the journal, syslog or standard error.
 * Trace lines go another way: to the application's sink, or to the session list when no sink is
 * set. The session list, the capture and the trace sink each have their own mutex.
 */
#include "platform/core/SystemLog.hpp"

#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/core/Dates.hpp"

#ifdef VELINOR_HAVE_SYSTEMD
#include <dlfcn.h>
#include <systemd/sd-journal.h>
#endif

namespace platform {
namespace {

std::mutex captureMutex;
// Called with captureMutex held, so the function must not write to a SystemLog or set another
// capture itself: the mutex is not recursive.
std::function<void(const LogRecord&)> capture;
std::mutex traceSinkMutex;
std::function<void(std::string_view)> traceSink;

// The journal's PRIORITY field uses the same numbers as syslog, so one mapping serves both.
int priorityOf(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::notice: return LOG_NOTICE;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
  }
  return LOG_NOTICE;
}

// The words must stay lower-case ASCII letters, because write turns them into capitals by
// arithmetic on each character.
const char* wordOf(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::notice: return "notice";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
  }
  return "notice";
}

struct SessionLine {
  std::chrono::system_clock::time_point time;
  std::string level;
  std::string source;
  std::string message;
};

// Longer messages are cut: the report needs what happened, not whole dumps.
constexpr std::size_t longestSessionMessage = 8192;

// The mutex guards both other members. `dropped` counts the lines removed from the front, so
// together with the size of `lines` it gives the number ever stored.
struct SessionLog {
  std::mutex mutex;
  std::deque<SessionLine> lines;
  std::size_t dropped = 0;
};

SessionLog& sessionLog() {
  static SessionLog* log = new SessionLog;  // outlives every static that logs
  return *log;
}

// The line is built before the lock is taken, so copying text holds up no other thread. The list
// is therefore in order of locking, and the times of two threads' lines may be slightly out of
// order.
void remember(std::string level, std::string source, std::string_view message) {
  SessionLine line{std::chrono::system_clock::now(), std::move(level), std::move(source),
                   std::string(message.substr(0, longestSessionMessage))};
  auto& log = sessionLog();
  std::lock_guard lock(log.mutex);
  log.lines.push_back(std::move(line));
  // With 5000 lines stored, the next one pushes out the oldest and raises `dropped` by one.
  while (log.lines.size() > sessionLogCapacity) {
    log.lines.pop_front();
    ++log.dropped;
  }
}

bool exists(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0;
}

enum class Sink { journal, syslog, standardError };

#ifdef VELINOR_HAVE_SYSTEMD
// The journal's library is opened with the first line that goes there, so a
// program that never logs (a command-line tool's usual run) does not load it
// and the half-dozen libraries behind it.
using JournalSend = decltype(&sd_journal_sendv);

// The initialiser runs once, even when several threads log first together. A missing library or
// symbol gives null for the rest of the process. The library is not closed, since the pointer into
// it stays in use.
JournalSend journalSend() {
  static const JournalSend send = []() -> JournalSend {
    void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<JournalSend>(::dlsym(library, "sd_journal_sendv")) : nullptr;
  }();
  return send;
}
#endif

// Only the presence of a path is tested, in order of preference; nothing is connected here.
Sink chooseSink() {
#ifdef VELINOR_HAVE_SYSTEMD
  if (exists("/run/systemd/journal/socket")) return Sink::journal;
#endif
  if (exists("/dev/log")) return Sink::syslog;
  return Sink::standardError;
}

// Standard error is someone's terminal or a caller's pipe, not a log that
// hides debug and info lines until asked: only errors and faults go there.
bool belongsOnStandardError(LogLevel level) { return level == LogLevel::error || level == LogLevel::fault; }

void writeStandardError(LogLevel level, const std::string& line) {
  if (!belongsOnStandardError(level)) return;
  // One write call per line keeps lines of different threads apart.
  const char* data = line.data();
  std::size_t left = line.size();
  // A write may take part of the line, and the rest then follows in another call. On an error the
  // line is given up, as there is no further place to report to.
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

SystemLog::SystemLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

// write calls the capture under this same lock, so once this returns the earlier function is no
// longer running.
void SystemLog::captureForTesting(std::function<void(const LogRecord&)> function) {
  std::lock_guard lock(captureMutex);
  capture = std::move(function);
}

void SystemLog::write(LogLevel level, std::string_view message) const {
  // Must come before the capture check, whose early return would keep captured lines out of the
  // session list.
  if (level != LogLevel::debug) {
    std::string word = wordOf(level);
    for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
    remember(std::move(word), subsystem_ + " [" + category_ + "]", message);
  }
  {
    std::lock_guard lock(captureMutex);
    if (capture) {
      capture(LogRecord{subsystem_, category_, level, std::string(message)});
      return;
    }
  }
  // Chosen by the first line that gets this far and kept from then on, so a log service that
  // starts later is not picked up.
  static const Sink sink = chooseSink();
  const std::string text(message);
  switch (sink) {
#ifdef VELINOR_HAVE_SYSTEMD
    case Sink::journal: {
      // The vectors below point into these strings, which must live until the send returns. Each
      // vector carries its own length, so line breaks in the message do not split the field.
      const std::string fields[] = {
          "MESSAGE=" + text,
          "PRIORITY=" + std::to_string(priorityOf(level)),
          "SYSLOG_IDENTIFIER=" + subsystem_,
          "VELINOR_SUBSYSTEM=" + subsystem_,
          "VELINOR_CATEGORY=" + category_,
      };
      iovec vectors[5];
      for (int i = 0; i < 5; ++i) vectors[i] = {const_cast<char*>(fields[i].data()), fields[i].size()};
      // With no send function, or a negative result from it, the line goes on to standard error.
      if (const JournalSend send = journalSend(); send && send(vectors, 5) >= 0) return;
      writeStandardError(level, subsystem_ + " [" + category_ + "] " + wordOf(level) + ": " + text + "\n");
      return;
    }
#endif
    case Sink::syslog:
      // The text goes in as an argument, never as the format.
      ::syslog(LOG_USER | priorityOf(level), "[%s] %s", category_.c_str(), text.c_str());
      return;
    default:
      writeStandardError(level, subsystem_ + " [" + category_ + "] " + wordOf(level) + ": " + text + "\n");
  }
}

void traceLine(std::string_view line) {
  // The sink is copied under the lock and called after it, so it may itself call setTraceSink. A
  // sink that is replaced meanwhile may still receive this line.
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(traceSinkMutex);
    sink = traceSink;
  }
  // The sink's log keeps the line for the session itself.
  if (sink)
    sink(line);
  else
    remember("TRACE", "-", line);
}

void setTraceSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(traceSinkMutex);
  traceSink = std::move(sink);
}

std::vector<std::string> sessionLogLines() {
  // Copied under the lock and formatted afterwards, so formatting up to 5000 dates does not block
  // threads that log.
  std::deque<SessionLine> lines;
  std::size_t dropped = 0;
  {
    auto& log = sessionLog();
    std::lock_guard lock(log.mutex);
    lines = log.lines;
    dropped = log.dropped;
  }
  std::vector<std::string> text;
  if (dropped > 0) text.push_back("(" + std::to_string(dropped) + " earlier lines of this session were dropped)");
  for (const auto& line : lines) {
    text.push_back(formatDate(line.time, "yyyy-MM-dd HH:mm:ss.SSS ZZZZZ") + " | " + line.level + " | " + line.source +
                   " | " + line.message);
  }
  return text;
}

}  // namespace platform
