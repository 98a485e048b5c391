#include "platform/print/PrintJobs.hpp"

#include <cups/cups.h>

#include "platform/core/Numbers.hpp"
#include "platform/print/PrintError.hpp"

namespace platform {
namespace {

PrintJobState stateOf(ipp_jstate_t state) {
  switch (state) {
    case IPP_JSTATE_PENDING: return PrintJobState::pending;
    case IPP_JSTATE_HELD: return PrintJobState::held;
    case IPP_JSTATE_PROCESSING: return PrintJobState::processing;
    case IPP_JSTATE_STOPPED: return PrintJobState::stopped;
    case IPP_JSTATE_CANCELED: return PrintJobState::canceled;
    case IPP_JSTATE_ABORTED: return PrintJobState::aborted;
    case IPP_JSTATE_COMPLETED: return PrintJobState::completed;
  }
  return PrintJobState::pending;
}

}  // namespace

std::vector<PrintJob> printJobs(PrintJobScope scope, const std::string& queue) {
  if (!queue.empty()) checkQueueName(queue);
  int which = scope == PrintJobScope::active      ? CUPS_WHICHJOBS_ACTIVE
              : scope == PrintJobScope::completed ? CUPS_WHICHJOBS_COMPLETED
                                                  : CUPS_WHICHJOBS_ALL;
  cups_job_t* jobs = nullptr;
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.empty() ? nullptr : queue.c_str(), 0, which);
  std::vector<PrintJob> result;
  for (int i = 0; i < count; ++i) {
    PrintJob job;
    job.id = jobs[i].id;
    job.queue = jobs[i].dest ? jobs[i].dest : "";
    job.requestID = job.queue + "-" + std::to_string(job.id);
    job.title = jobs[i].title ? jobs[i].title : "";
    job.user = jobs[i].user ? jobs[i].user : "";
    job.state = stateOf(jobs[i].state);
    result.push_back(std::move(job));
  }
  if (count > 0) cupsFreeJobs(count, jobs);
  return result;
}

std::optional<PrintJobState> jobState(const std::string& requestID) {
  auto dash = requestID.rfind('-');
  if (dash == std::string::npos || dash == 0) return std::nullopt;
  std::string queue = requestID.substr(0, dash);
  auto id = parseInteger(requestID.substr(dash + 1));
  if (!id || *id <= 0) return std::nullopt;
  try {
    checkQueueName(queue);
  } catch (const PrintError&) {
    return std::nullopt;
  }
  for (const auto& job : printJobs(PrintJobScope::all, queue))
    if (job.id == *id) return job.state;
  return std::nullopt;
}

bool isFinished(PrintJobState state) {
  return state == PrintJobState::completed || state == PrintJobState::canceled || state == PrintJobState::aborted;
}

}  // namespace platform
