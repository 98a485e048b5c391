/*
 * Asks CUPS for job lists and for the state of single jobs and turns the answers into plain
 * values. jobStatus splits a request ID into queue and number, asks for the job, checks that it
 * belongs to that queue, and for an unfinished job asks the queue itself whether it is stopped.
 * jobState is the same query reduced to the state. Strings are copied out of each CUPS result
 * before it is freed.
 */
#include "platform/print/PrintJobs.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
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
  // A number outside the enum, possible since jobStatus casts a plain integer, counts as pending
  // and so as unfinished.
  return PrintJobState::pending;
}

}  // namespace

std::vector<PrintJob> printJobs(PrintJobScope scope, const std::string& queue) {
  // An empty name means all queues and so skips the check, which would refuse it.
  if (!queue.empty()) checkQueueName(queue);
  int which = scope == PrintJobScope::active      ? CUPS_WHICHJOBS_ACTIVE
              : scope == PrintJobScope::completed ? CUPS_WHICHJOBS_COMPLETED
                                                  : CUPS_WHICHJOBS_ALL;
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users. A failed call gives a negative count, which skips the
  // loop and the free and so looks the same as no jobs.
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.empty() ? nullptr : queue.c_str(), 0, which);
  std::vector<PrintJob> result;
  for (int i = 0; i < count; ++i) {
    PrintJob job;
    job.id = jobs[i].id;
    job.queue = jobs[i].dest ? jobs[i].dest : "";
    // The same form parseRequestID takes apart: queue "keep" and job 12 give "keep-12".
    job.requestID = job.queue + "-" + std::to_string(job.id);
    job.title = jobs[i].title ? jobs[i].title : "";
    job.user = jobs[i].user ? jobs[i].user : "";
    job.state = stateOf(jobs[i].state);
    result.push_back(std::move(job));
  }
  if (count > 0) cupsFreeJobs(count, jobs);
  return result;
}

namespace {

// "keep-12" as (queue, job id); none for anything else.
std::optional<std::pair<std::string, int>> parseRequestID(const std::string& requestID) {
  // The last dash divides, since queue names may hold dashes: "front-desk-12" gives "front-desk"
  // and 12. A dash at position 0 would leave an empty queue.
  auto dash = requestID.rfind('-');
  if (dash == std::string::npos || dash == 0) return std::nullopt;
  std::string queue = requestID.substr(0, dash);
  auto id = parseInteger(requestID.substr(dash + 1));
  // The upper bound keeps the cast to int below from changing the number.
  if (!id || *id <= 0 || *id > std::numeric_limits<int>::max()) return std::nullopt;
  try {
    checkQueueName(queue);
  } catch (const PrintError&) {
    return std::nullopt;
  }
  return std::pair{queue, static_cast<int>(*id)};
}

// The queue a job-printer-uri names (".../printers/<queue>" or a class).
std::string queueOfURI(const char* uri) {
  if (!uri) return {};
  std::string text(uri);
  // With no URI or no slash the result is empty, which equals no parsed queue name, so jobStatus
  // does not accept the job.
  auto slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(slash + 1);
}

// The queue's printer-state-message when its printer-state is stopped;
// none when it is not stopped or that is unknown.
std::optional<std::string> queueStop(const std::string& queue) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // The coding flag percent-encodes characters of the queue name that a URI cannot carry. The URI
  // only names the printer; the request travels over the default connection.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-state-message"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  // cupsDoRequest frees the request, so only the response is deleted here.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response) return std::nullopt;
  ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  std::optional<std::string> stop;
  if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE && state &&
      ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_ZERO);
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    // A stopped queue without a message gives an empty string, not an empty optional: the caller
    // tells stopped from not stopped by presence alone.
    stop = text ? trimWhitespaceAndNewlines(text) : std::string();
  }
  ippDelete(response);
  return stop;
}

}  // namespace

bool PrintJobStatus::printerStopped() const {
  return std::find(reasons.begin(), reasons.end(), "printer-stopped") != reasons.end();
}

std::string PrintJobStatus::reasonText() const {
  if (!message.empty()) return message;
  std::string text;
  // Reasons "a" and "b" give "a, b"; with neither message nor reasons the text is empty.
  for (const auto& reason : reasons) text += (text.empty() ? "" : ", ") + reason;
  return text;
}

std::optional<PrintJobStatus> jobStatus(const std::string& requestID) {
  const auto parsed = parseRequestID(requestID);
  if (!parsed) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", parsed->second);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const wanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                       "job-printer-state-message", "job-printer-uri"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response) return std::nullopt;
  std::optional<PrintJobStatus> status;
  ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  ipp_attribute_t* printer = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI);
  // Another queue's job of that number is not this request.
  if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE && state &&
      queueOfURI(printer ? ippGetString(printer, 0, nullptr) : nullptr) == parsed->first) {
    status.emplace();
    status->state = stateOf(static_cast<ipp_jstate_t>(ippGetInteger(state, 0)));
    if (ipp_attribute_t* reasons = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(reasons); ++i)
        // "processing-to-stop-point" only says the job is still being wound
        // down, not why it ended.
        if (const char* reason = ippGetString(reasons, i, nullptr);
            reason && std::string_view(reason) != "none" && std::string_view(reason) != "processing-to-stop-point")
          status->reasons.emplace_back(reason);
    // The job's own words first: the printer's may be of another job.
    for (const char* name : {"job-state-message", "job-printer-state-message"}) {
      // An empty or blank text does not end the search, so the printer's message fills in for a
      // blank job message.
      ipp_attribute_t* message = ippFindAttribute(response, name, IPP_TAG_ZERO);
      const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
      if (text) status->message = trimWhitespaceAndNewlines(text);
      if (!status->message.empty()) break;
    }
  }
  ippDelete(response);
  // A job its printer stopped is pending again with nothing of that in its
  // own attributes, so the queue is asked for every job still to print.
  if (status && !isFinished(status->state))
    if (auto stop = queueStop(parsed->first)) {
      // The job's own attributes may already hold this reason; the test keeps it from being listed
      // twice.
      if (!status->printerStopped()) status->reasons.emplace_back("printer-stopped");
      // Kept apart from message, so reasonText does not give it as the job's own.
      status->printerMessage = std::move(*stop);
    }
  return status;
}

std::optional<PrintJobState> jobState(const std::string& requestID) {
  const auto status = jobStatus(requestID);
  if (!status) return std::nullopt;
  return status->state;
}

bool isFinished(PrintJobState state) {
  // Stopped and held count as unfinished, so jobStatus still asks the queue for them.
  return state == PrintJobState::completed || state == PrintJobState::canceled || state == PrintJobState::aborted;
}

}  // namespace platform
