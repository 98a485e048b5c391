/*
 * Takes one sheet from the start of sending to the server's end of its request. The send calls
 * pass what they hear to the observer, if there is one. A successful sendEnded then has
 * recordSheet write the history row on a background queue, and the row's id comes back on the main
 * queue, where follow starts listening to the server. The callbacks hold the job through
 * shared_from_this, so a job has to be owned by a shared_ptr before it is observed or sent.
 */
#include "VelinorApp/SheetOutput/SheetPrintJob.hpp"

#include <sstream>

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/SystemLog.hpp"

namespace app {

namespace {

// What the job recorder said, one trace line per line.
void traceLines(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) platform::traceLine(line);
}

// Raised once in follow and lowered once when the request ends. A plain int is enough because both
// happen on the main thread.
int following = 0;  // main thread

}  // namespace

int SheetPrintJob::followedJobs() { return following; }

SheetPrintJob::SheetPrintJob(SheetDocument document, std::shared_ptr<SourceImageCache> cache)
    : document_(std::move(document)), cache_(std::move(cache)) {}

// The token is a shared_ptr to nothing whose deleter does the work, which runs for a null pointer
// too. The number keeps an old token from silencing a newer observer: if the first observe gave 1
// and the second 2, letting go of token 1 finds observation_ at 2 and leaves observer_ alone.
std::shared_ptr<void> SheetPrintJob::observe(Observer& observer) {
  observer_ = &observer;
  const auto observation = ++observation_;
  // Weak, so that a window holding the token neither keeps the job alive nor touches it once it is
  // gone.
  std::weak_ptr<SheetPrintJob> weak = weak_from_this();
  return std::shared_ptr<void>(nullptr, [weak, observation](void*) {
    if (auto job = weak.lock(); job && job->observation_ == observation) job->observer_ = nullptr;
  });
}

void SheetPrintJob::sendBegan(const std::string& printer) {
  if (observer_) observer_->sheetSendBegan(*this, printer);
}

void SheetPrintJob::sendProgressed(const std::string& printer, double fraction) {
  if (observer_) observer_->sheetSendProgressed(*this, printer, fraction);
}

void SheetPrintJob::sendEnded(const platform::PrintInfo& info, bool success, const std::string& error,
                              std::optional<std::string> requestID) {
  // A cancelled print arrives with success false and an empty error, so without an observer it
  // leaves no log line.
  if (observer_)
    observer_->sheetSendEnded(*this, info, success, error);
  else if (!success && !error.empty())
    sheetOutputLog().error("print: the sheet was not sent to " + info.printerName + " (its window had closed): " + error);
  if (!success) return;
  // The history holds what the job carried.
  recordSheet(document_, MediaPresetCapture::ownSettingsOnly(info), "done", cache_,
              [job = shared_from_this(), printer = info.printerName, requestID](std::optional<std::int64_t> jobID) {
                // Without a request id the row is still written, but there is nothing to follow. A
                // missing jobID does not prevent following.
                if (requestID) job->follow(printer, jobID, *requestID);
              });
}

void SheetPrintJob::follow(const std::string& printer, std::optional<std::int64_t> jobID,
                           const std::string& requestID) {
  // Held by the follow-up until the server ends the job.
  auto job = shared_from_this();
  ++following;
  // Without a row there is nothing to mark, so no database is passed and the request is followed
  // for the observer alone.
  followPrintRequest(
      requestID, jobID ? SorvaneStore::shared().database() : nullptr, jobID,
      [job, printer](const PrintRequestEnd& end) {
        --following;
        if (job->observer_) job->observer_->sheetJobEnded(*job, printer, end.failure);
      },
      {},
      [job, printer](const PrintRequestStop& stop) {
        if (job->observer_) job->observer_->sheetJobStopped(*job, printer, stop);
      });
}

platform::DispatchGroup& SheetPrintJob::rowWrites() {
  static auto* writes = new platform::DispatchGroup;  // outlives the queue's last item
  return *writes;
}

void SheetPrintJob::recordSheet(const SheetDocument& document, const platform::PrintInfo& info,
                                const std::string& status, std::shared_ptr<SourceImageCache> cache,
                                std::function<void(std::optional<std::int64_t>)> completion) {
  auto& store = SorvaneStore::shared();
  auto database = store.database();
  if (!SorvaneFeatureSet::current().jobHistory || !database) {
    // Here the completion runs at once, before recordSheet returns; on the other path it comes
    // later through the main queue.
    if (completion) completion(std::nullopt);
    return;
  }
  std::ostringstream said;
  // Captured on the calling thread before the work is queued; only the write itself runs in the
  // background.
  auto job = SheetJobRecorder::capture(document, info, store.sourceApp(), status, *cache, said);
  traceLines(said.str());
  rowWrites().async(platform::DispatchQueue::global(platform::QoS::utility),
                    [database, job = std::move(job), document, cache = std::move(cache),
                     completion = std::move(completion)]() mutable {
                      std::ostringstream said;
                      const auto id = SheetJobRecorder::write(database, std::move(job), document, cache.get(), said);
                      traceLines(said.str());
                      // Back to the main queue, since the completion may reach the observer and
                      // the count of followed jobs. The group covers the write, not this later
                      // step.
                      if (completion) platform::mainQueue().async([completion, id] { completion(id); });
                    });
}

}  // namespace app
