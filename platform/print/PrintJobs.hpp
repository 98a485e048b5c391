#pragma once
// Job states from the server (IPP Get-Jobs through libcups). lp's acceptance
// only says the server holds a job; these say when it has left: completed,
// canceled or aborted.

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class PrintJobState { pending, held, processing, stopped, canceled, aborted, completed };

struct PrintJob {
  int id = 0;
  std::string requestID;  // queue + "-" + id, as lp and lpstat write it
  std::string queue;
  std::string title;
  std::string user;
  PrintJobState state = PrintJobState::pending;
};

enum class PrintJobScope { active, completed, all };

// The jobs of one queue, or of every queue when queue is empty; empty when the
// server cannot be reached. Throws PrintError for a bad queue name.
std::vector<PrintJob> printJobs(PrintJobScope scope, const std::string& queue = "");

// A job as the server last described it (IPP Get-Job-Attributes).
struct PrintJobStatus {
  PrintJobState state = PrintJobState::pending;
  std::vector<std::string> reasons;  // job-state-reasons, "none" and "processing-to-stop-point" left out
  // job-state-message, else job-printer-state-message, trimmed. A stopped
  // job's reasons hold "printer-stopped" when its queue itself is stopped
  // (asked of the queue when the job's own reasons do not say it).
  std::string message;
  // The queue's printer-state-message, trimmed, when the queue is stopped
  // (cupsdisable -r gives it); the job's own words seldom say why then.
  std::string printerMessage;
  // The server's own words for the job's state: the message, else the
  // reasons joined with ", "; empty when it gave neither.
  std::string reasonText() const;
  // The job's queue is stopped (asked of the queue for every job that has
  // not ended). A job that is itself stopped also needs a restart once its
  // queue is enabled; one its queue stopped is pending and prints then.
  bool printerStopped() const;
  friend bool operator==(const PrintJobStatus&, const PrintJobStatus&) = default;
};

// The job with lp's request id ("keep-12"); absent when the id is not of
// that form, the server keeps no such job on that queue or cannot be reached.
std::optional<PrintJobStatus> jobStatus(const std::string& requestID);
std::optional<PrintJobState> jobState(const std::string& requestID);

// The job has left the queue: completed, canceled or aborted.
bool isFinished(PrintJobState state);

}  // namespace platform
