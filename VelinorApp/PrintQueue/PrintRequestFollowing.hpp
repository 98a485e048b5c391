#pragma once
// A request the print server accepted, followed until the server has ended
// it. lp's acceptance is not printing: the server may still abort, cancel or
// stop the job, and only its end says whether the sheet was printed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/print/PrintJobs.hpp"
#include "shared/database/SorvaneDatabase.hpp"

namespace app {

// Why the server ended a request without printing it, in its own words where
// it gave any: aborted or cancelled. None while the job is pending, held,
// printing or stopped, once it completed, or when there is no answer.
std::optional<std::string> requestFailure(const std::optional<platform::PrintJobStatus>& status,
                                          const std::string& requestID);
// Why a stopped job waits, in the server's words where it gave any. A
// stopped job has not ended: it prints once it is restarted (its printer
// enabled first when that is stopped too; enabling alone does not restart
// it), or ends when someone cancels it. A job waiting (or put back to wait)
// on a stopped printer is told with the printer's words: it prints once the
// printer is enabled. None for any other state.
std::optional<std::string> requestStop(const std::optional<platform::PrintJobStatus>& status,
                                       const std::string& requestID);

struct PrintRequestStop {
  std::string why;              // requestStop's text
  bool printerStopped = false;  // the job's queue is stopped
  bool jobStopped = true;       // the job itself, which needs a restart; else it waits for its printer
  friend bool operator==(const PrintRequestStop&, const PrintRequestStop&) = default;
};

struct PrintRequestEnd {
  std::string requestID;
  std::optional<std::string> failure;  // none: the server printed it
};

struct PrintRequestFollowing {
  std::function<std::optional<platform::PrintJobStatus>(const std::string& requestID)> jobStatus =
      [](const std::string& id) { return platform::jobStatus(id); };
  std::chrono::milliseconds pollInterval{3000};
  // Polls without an answer (the server gone, the job purged) before the
  // request is given up, as it was recorded.
  int unansweredLimit = 20;
};

// Asks the server for the request's state on a utility queue until it has
// ended. A failed end marks the job failed with the reason, when a database
// and a job id are given; then the completion runs on the main queue. A
// request given up calls nothing. Each time the job comes to a stop, or
// waits on a stopped printer (or its reason, or its printer's state,
// changes) `stopped` runs on the main queue, and the job is followed on.
void followPrintRequest(std::string requestID, std::shared_ptr<shared::SorvaneDatabase> database,
                        std::optional<std::int64_t> jobID, std::function<void(PrintRequestEnd)> completion,
                        PrintRequestFollowing following = {},
                        std::function<void(const PrintRequestStop&)> stopped = {});

}  // namespace app
