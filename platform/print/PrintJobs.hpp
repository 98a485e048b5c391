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

// The state of the job with lp's request id ("keep-12"); absent when the id
// is not of that form or the server keeps no such job.
std::optional<PrintJobState> jobState(const std::string& requestID);

// The job has left the queue: completed, canceled or aborted.
bool isFinished(PrintJobState state);

}  // namespace platform
