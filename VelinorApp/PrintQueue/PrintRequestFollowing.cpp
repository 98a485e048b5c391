/*
 * Polls the print server about one accepted request until the job completes, is aborted or is
 * cancelled, or goes unanswered for too long. A poll is a delayed block on a utility queue that
 * reads the status, puts it into words, and then either schedules the next poll or reports the end
 * on the main queue. The blocks share one heap object holding counters and callbacks; it needs no
 * lock, because a block touches it for the last time before its successor is scheduled.
 */
#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"

#include <cups/cups.h>

#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/SystemLog.hpp"

#include <exception>

namespace app {

std::optional<std::string> requestFailure(const std::optional<platform::PrintJobStatus>& status,
                                          const std::string& requestID) {
  // No answer says nothing about the job's fate, so it must not read as a failure.
  if (!status) return std::nullopt;
  std::string text;
  switch (status->state) {
    case platform::PrintJobState::aborted: text = "the print system aborted " + requestID; break;
    case platform::PrintJobState::canceled: text = requestID + " was cancelled in the print system"; break;
    default: return std::nullopt;
  }
  if (const auto reason = status->reasonText(); !reason.empty()) text += ": " + reason;
  return text;
}

namespace {

// Pending on a stopped printer: enabling the printer prints it.
bool waitsForItsPrinter(const std::optional<platform::PrintJobStatus>& status) {
  // Processing counts as well as pending, since a job may still carry that state when its printer
  // has stopped.
  return status && status->printerStopped() &&
         (status->state == platform::PrintJobState::pending || status->state == platform::PrintJobState::processing);
}

}  // namespace

std::optional<std::string> requestStop(const std::optional<platform::PrintJobStatus>& status,
                                       const std::string& requestID) {
  // Tested first, because a pending or processing job would otherwise reach the return of none
  // below and its wait would go untold.
  if (waitsForItsPrinter(status)) {
    // A printing job its printer stopped is pending again, still with a
    // stale "job-printing": the printer's own words say why.
    std::string text = "the print system stopped the printer holding " + requestID;
    if (!status->printerMessage.empty()) text += ": " + status->printerMessage;
    return text;
  }
  if (!status || status->state != platform::PrintJobState::stopped) return std::nullopt;
  std::string text = "the print system stopped " + requestID;
  platform::PrintJobStatus told = *status;
  // A job stopped on its way to the device keeps "job-printing", which
  // tells nothing of why; a stopped printer is told apart.
  std::erase(told.reasons, "job-printing");
  std::erase(told.reasons, "printer-stopped");
  if (const auto reason = told.reasonText(); !reason.empty()) text += ": " + reason;
  return text;
}

namespace {

// State of one followed request, kept alive by the pending block's shared pointer and freed when
// no further block is scheduled.
struct Follow {
  std::string requestID;
  std::shared_ptr<shared::SorvaneDatabase> database;
  std::optional<std::int64_t> jobID;
  std::function<void(PrintRequestEnd)> completion;
  PrintRequestFollowing following;
  std::function<void(const PrintRequestStop&)> stopped;
  int unanswered = 0;
  std::optional<PrintRequestStop> toldStop;
};

void poll(std::shared_ptr<Follow> follow) {
  // The wait precedes the question, so with the default interval the first status is read three
  // seconds after the call.
  platform::DispatchQueue::global(platform::QoS::utility).asyncAfter(follow->following.pollInterval, [follow] {
    // libcups keeps its server per thread and queue threads are shared.
    cupsSetServer(nullptr);
    platform::workPoint("job follow");
    const auto status = follow->following.jobStatus(follow->requestID);
    if (!status) {
      // Counts unanswered polls in a row. With a limit of 20, the first 19 schedule another poll
      // and the 20th lets the request go.
      if (++follow->unanswered < follow->following.unansweredLimit) poll(follow);
      return;
    }
    follow->unanswered = 0;
    auto failure = requestFailure(status, follow->requestID);
    if (!failure && status->state != platform::PrintJobState::completed) {
      std::optional<PrintRequestStop> stop;
      // A pending job on a stopped printer gives printerStopped true and jobStopped false; a
      // stopped job on a running printer gives the reverse.
      if (auto why = requestStop(status, follow->requestID))
        stop = PrintRequestStop{std::move(*why), status->printerStopped(), !waitsForItsPrinter(status)};
      if (stop && stop != follow->toldStop && follow->stopped)
        platform::mainQueue().async([stopped = follow->stopped, told = *stop] { stopped(told); });
      // Stored even when none, so a job that resumes and stops again for the same reason is told
      // anew. Must come before poll, whose block may run on another thread.
      follow->toldStop = std::move(stop);
      return poll(follow);
    }
    if (failure && follow->database && follow->jobID) try {
        PrintJobStore(follow->database).markFailed(*follow->jobID, *failure);
      } catch (const std::exception& error) {
        // The history keeps its row; the window still tells the failure.
        platform::traceLine("[PrintQueue] markFailed failed for job " + std::to_string(*follow->jobID) + ": " + error.what());
      } catch (...) {
        platform::traceLine("[PrintQueue] markFailed failed for job " + std::to_string(*follow->jobID));
      }
    // Queued after markFailed has returned or thrown, so the completion never runs ahead of the
    // history update.
    if (follow->completion)
      platform::mainQueue().async([completion = follow->completion, end = PrintRequestEnd{follow->requestID, failure}] {
        completion(end);
      });
  });
}

}  // namespace

void followPrintRequest(std::string requestID, std::shared_ptr<shared::SorvaneDatabase> database,
                        std::optional<std::int64_t> jobID, std::function<void(PrintRequestEnd)> completion,
                        PrintRequestFollowing following, std::function<void(const PrintRequestStop&)> stopped) {
  poll(std::make_shared<Follow>(Follow{std::move(requestID), std::move(database), jobID, std::move(completion),
                                       std::move(following), std::move(stopped), 0, std::nullopt}));
}

}  // namespace app
