#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"

#include "VelinorApp/PrintQueue/FileHasher.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/IdleInhibitor.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/SystemLog.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace app {

struct PrintQueueWorker::Preflight {
  PrintJobRecord job;
  std::vector<PrintJobImage> images;
  platform::PrintInfo printInfo;
  SheetDocument document;
};

namespace {

constexpr const char* emDash = " \xE2\x80\x94 ";

std::string quoted(const std::string& title) { return "\"" + title + "\""; }

std::string idsText(const std::set<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) text += (text.empty() ? "" : ", ") + id;
  return text;
}

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string durationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

std::string trimmed(const std::string& text) { return platform::trimWhitespaceAndNewlines(text); }

// The process's resident memory, from /proc; absent when it cannot be read.
std::optional<double> footprintMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) {
      try {
        return std::stod(line.substr(6)) / 1024.0;  // kB
      } catch (...) {
        return std::nullopt;
      }
    }
  return std::nullopt;
}

void logDelivered(std::int64_t jobID) {
  const auto megabytes = footprintMegabytes();
  if (!megabytes) return;
  char line[160];
  std::snprintf(line, sizeof line, "[PrintQueue] job %lld delivered \xE2\x80\x94 memory footprint %.1f MB",
                static_cast<long long>(jobID), *megabytes);
  platform::traceLine(line);
}

}  // namespace

PrintQueueWorker::Services PrintQueueWorker::defaultServices() {
  Services services;
  services.database = [] { return SorvaneStore::shared().database(); };
  services.jobStatus = [](const std::string& id) { return platform::jobStatus(id); };
  services.kickRenderPool = [] { PrintRenderPool::shared().kick(); };
  services.disposition = [](const PrintJobRecord& job, const platform::PrintInfo& info, const SheetDocument& document) {
    return PrintRenderPool::shared().disposition(job, info, document);
  };
  services.discardStream = [](std::int64_t id) { PrintRenderPool::shared().discardStream(id); };
  services.beginActivity = [](const std::string& reason) -> std::shared_ptr<void> {
    return platform::IdleInhibitor::begin(reason);
  };
  return services;
}

PrintQueueWorker::PrintQueueWorker(Services services)
    : services_(std::move(services)),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      workQueue_("SorvanePrintQueue.worker", platform::QoS::userInitiated) {}

PrintQueueWorker::~PrintQueueWorker() { *alive_ = false; }

PrintQueueWorker& PrintQueueWorker::shared() {
  static auto* worker = new PrintQueueWorker();
  return *worker;
}

void PrintQueueWorker::setSheetOutput(decltype(Services::renderSheet) renderSheet, decltype(Services::spool) spool) {
  // renderSheet is read on the work queue, spool on the main queue.
  workQueue_.sync([&] { services_.renderSheet = std::move(renderSheet); });
  services_.spool = std::move(spool);
}

std::string PrintQueueWorker::title(const PrintJobRecord& job) {
  if (job.jobName) return *job.jobName;
  return "Job " + std::to_string(job.id.value_or(0));
}

std::string PrintQueueWorker::mediaKey(const PrintJobRecord& job) {
  return job.paperSize.value_or("?") + "|" + job.mediaName.value_or("?") + "|" + job.quality.value_or("?");
}

std::string PrintQueueWorker::mediaCheckpointText(const PrintJobRecord& job) {
  std::string text = quoted(title(job)) + " prints on: " + job.paperSize.value_or("unrecorded paper");
  if (job.mediaName) text += " \xC2\xB7 media " + *job.mediaName;
  if (job.quality) text += " \xC2\xB7 " + *job.quality;
  return text + "\n\nLoad that paper and confirm to continue the queue.";
}

std::string PrintQueueWorker::stateText(const State& state) {
  if (const auto* running = std::get_if<Running>(&state)) return running->phase;
  if (const auto* paused = std::get_if<Paused>(&state)) return paused->reason;
  return "Idle";
}

void PrintQueueWorker::onWorkQueue(std::function<void()> work, std::chrono::milliseconds delay) {
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  auto guarded = [alive, work = std::move(work)] {
    if (auto flag = alive.lock(); !flag || !*flag) return;
    // libcups keeps its server per thread and queue threads are shared, so
    // each item reads the configured server afresh.
    cupsSetServer(nullptr);
    work();
  };
  if (delay.count() > 0)
    workQueue_.asyncAfter(delay, std::move(guarded));
  else
    workQueue_.async(std::move(guarded));
}

void PrintQueueWorker::onMainQueue(std::function<void()> work) {
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  platform::mainQueue().async([alive, work = std::move(work)] {
    if (auto flag = alive.lock(); flag && *flag) work();
  });
}

void PrintQueueWorker::notify() {
  if (auto delegate = delegate_.lock()) delegate->printQueueWorkerDidChange(*this);
}

void PrintQueueWorker::setPhase(const std::string& phase) {
  state_ = Running{phase};
  notify();
}

void PrintQueueWorker::halt(State state) {
  activity_.reset();
  state_ = std::move(state);
  notify();
}

void PrintQueueWorker::start() {
  if (isRunning()) return;
  pauseRequested_ = false;
  if (!activity_ && services_.beginActivity) activity_ = services_.beginActivity("SorvanePrint batch queue is printing");
  setPhase("Starting the queue");
  if (services_.kickRenderPool) services_.kickRenderPool();
  step();
}

void PrintQueueWorker::requestPause() {
  if (isRunning()) pauseRequested_ = true;
}

void PrintQueueWorker::requeue(std::int64_t jobID) {
  if (auto database = services_.database()) try {
      PrintJobStore(database).requeue(jobID);
    } catch (...) {
    }
}

void PrintQueueWorker::step() {
  if (pauseRequested_) return halt(Paused{"Paused"});
  auto database = services_.database();
  if (!database) return halt(Paused{"The shared store is unavailable"});
  PrintJobStore store(database);
  std::optional<std::int64_t> claimed;
  std::optional<PrintJobRecord> job;
  try {
    claimed = store.claimNextQueuedID();
    if (claimed) job = store.job(*claimed);
  } catch (...) {
    // A claimed job whose read failed goes back to the head of the queue.
    if (claimed) requeue(*claimed);
    return halt(Paused{"Queue read failed: " + errorText(std::current_exception())});
  }
  if (!job) return halt(Idle{});
  if (confirmedMediaKey_ && *confirmedMediaKey_ == mediaKey(*job)) return preflight(*job);
  checkpoint(*job);
}

void PrintQueueWorker::checkpoint(const PrintJobRecord& job) {
  const std::int64_t id = job.id.value_or(0);
  auto delegate = delegate_.lock();
  if (!delegate) {
    requeue(id);
    return halt(Paused{"Media confirmation needed \xE2\x80\x94 open the Print Queue window"});
  }
  setPhase("Waiting for media confirmation \xE2\x80\x94 " + title(job));
  if (!delegate->isInWindow()) {
    requeue(id);
    return halt(Paused{"Paused at media change"});
  }
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  delegate->presentMediaCheckpoint("Media checkpoint", mediaCheckpointText(job), [this, alive, job](bool confirmed) {
    if (auto flag = alive.lock(); !flag || !*flag) return;
    if (confirmed) {
      confirmedMediaKey_ = mediaKey(job);
      return preflight(job);
    }
    requeue(job.id.value_or(0));
    halt(Paused{"Paused at media change"});
  });
}

void PrintQueueWorker::preflight(const PrintJobRecord& job) {
  setPhase("Pre-flight \xE2\x80\x94 " + title(job));
  onWorkQueue([this, job] {
    const std::int64_t id = job.id.value_or(0);
    const std::string name = title(job);
    auto checked = std::make_shared<Preflight>();
    checked->job = job;
    try {
      auto database = services_.database();
      if (!database) throw std::runtime_error("the shared store is unavailable");
      checked->images = PrintJobStore(database).images(id);
    } catch (...) {
      return fail(id, name, "could not read the job's images: " + errorText(std::current_exception()));
    }
    for (const auto& image : checked->images) {
      const fs::path file(image.filePath);
      std::error_code error;
      if (!fs::exists(file, error)) return fail(id, name, "missing source file: " + file.filename().string());
      if (image.contentHash) {
        const auto now = FileHasher::contentHash(file);
        if (now && *now != *image.contentHash)
          return fail(id, name, "source file changed since it was queued: " + file.filename().string());
      }
    }
    const auto info = PrintJobCapture::printInfo(job);
    if (!info) return fail(id, name, "no readable driver ticket");
    checked->printInfo = *info;
    const auto drift = PrintJobCapture::ticketMismatches(job, *info);
    if (!drift.empty()) {
      std::string text;
      for (const auto& d : drift) text += (text.empty() ? "" : " ") + d;
      return fail(id, name, "settings drift \xE2\x80\x94 " + text);
    }
    auto document = PrintJobCapture::document(job, checked->images, *info);
    if (!document) return fail(id, name, "color profile missing: " + job.profile.value_or("?"));
    checked->document = std::move(*document);
    choose(job, checked);
  });
}

void PrintQueueWorker::choose(const PrintJobRecord& job, const std::shared_ptr<Preflight>& checked) {
  const std::int64_t id = job.id.value_or(0);
  const std::string name = title(job);
  const auto answer = services_.disposition(job, checked->printInfo, checked->document);
  switch (answer.kind) {
    case PrintRenderPool::Disposition::Case::failed:
      services_.discardStream(id);
      return fail(id, name, "the RIP refused the page \xE2\x80\x94 " + answer.reason);
    case PrintRenderPool::Disposition::Case::notApplicable:
      return spool(id, checked);
    case PrintRenderPool::Disposition::Case::rendering:
      onMainQueue([this, name] { setPhase("Rendering in the background \xE2\x80\x94 " + name); });
      return onWorkQueue([this, id, checked] { recheck(id, checked); }, services_.pollInterval);
    case PrintRenderPool::Disposition::Case::ready:
      return send(id, name, answer);
  }
}

void PrintQueueWorker::recheck(std::int64_t jobID, const std::shared_ptr<Preflight>& checked) {
  const std::string name = title(checked->job);
  if (pauseRequested_) {
    requeue(jobID);
    return onMainQueue([this, name] { halt(Paused{"Paused while " + quoted(name) + " renders"}); });
  }
  std::optional<PrintJobRecord> again;
  try {
    if (auto database = services_.database()) again = PrintJobStore(database).job(jobID);
  } catch (...) {
  }
  if (!again) return fail(jobID, name, "the job disappeared while rendering");
  choose(*again, checked);
}

// Held and ended requests together: a request that CUPS ends between two
// readings is still new in the second, so its end is asked for and not taken
// for done. None when lpstat could not say.
std::optional<std::set<std::string>> PrintQueueWorker::snapshot() const {
  const platform::CupsTools tools(services_.toolPaths, services_.toolTimeouts);
  auto ids = tools.activeRequestIDs();
  const auto ended = tools.completedRequestIDs();
  if (!ids || !ended) return std::nullopt;
  ids->insert(ended->begin(), ended->end());
  return ids;
}

std::set<std::string> PrintQueueWorker::newRequests(const std::optional<std::set<std::string>>& before) const {
  const auto after = snapshot();
  std::set<std::string> ids;
  // Without both readings every request CUPS ever ended would look new.
  if (!before || !after) return ids;
  std::set_difference(after->begin(), after->end(), before->begin(), before->end(), std::inserter(ids, ids.end()));
  return ids;
}

std::optional<std::set<std::string>> PrintQueueWorker::activeRequests() const {
  return platform::CupsTools(services_.toolPaths, services_.toolTimeouts).activeRequestIDs();
}

void PrintQueueWorker::send(std::int64_t jobID, const std::string& name, const PrintRenderPool::Disposition& ready) {
  const auto before = snapshot();
  onMainQueue([this, name] { setPhase("Sending the rendered sheet \xE2\x80\x94 " + name); });
  platform::RawSubmission submitted;
  try {
    submitted = platform::CupsTools(services_.toolPaths, services_.toolTimeouts).submitRaw(ready.queueID, name, ready.stream);
  } catch (const std::exception& error) {
    return fail(jobID, name, std::string("could not run lp: ") + error.what());
  }
  const auto& run = submitted.run;
  if (!run.started) return fail(jobID, name, "could not run lp: " + run.startError);
  if (run.timedOut)
    return fail(jobID, name, "could not run lp: no answer within " + durationText(services_.toolTimeouts.lp));
  if (run.exitStatus != 0) {
    const auto decoded = platform::decodeUTF8(platform::asBytes(submitted.refusal));
    const std::string message = decoded ? trimmed(*decoded) : "lp exited " + std::to_string(run.exitStatus);
    return fail(jobID, name, "the queue refused the rendered sheet \xE2\x80\x94 " + message);
  }
  services_.discardStream(jobID);
  std::set<std::string> ids;
  if (submitted.requestID) {
    ids = {*submitted.requestID};
  } else {
    ids = newRequests(before);
  }
  onMainQueue([this, jobID, name, ids] {
    logDelivered(jobID);
    notify();
    follow(jobID, name, ids);
  });
}

void PrintQueueWorker::spool(std::int64_t jobID, const std::shared_ptr<Preflight>& checked) {
  const std::string name = title(checked->job);
  onMainQueue([this, name] { setPhase("Rendering \xE2\x80\x94 " + name); });
  auto sheet = services_.renderSheet ? services_.renderSheet(checked->document, checked->printInfo) : nullptr;
  if (!sheet) return fail(jobID, name, "render failed");
  const auto before = snapshot();
  onMainQueue([this, jobID, name, checked, before, sheet] {
    setPhase("Spooling \xE2\x80\x94 " + name);
    if (!services_.spool || !services_.spool(sheet, checked->document, checked->printInfo, name))
      return fail(jobID, name, "the driver refused the job (spool failed)");
    logDelivered(jobID);
    notify();
    onWorkQueue([this, jobID, name, before] {
      const auto ids = newRequests(before);
      onMainQueue([this, jobID, name, ids] { follow(jobID, name, ids); });
    });
  });
}

void PrintQueueWorker::follow(std::int64_t jobID, const std::string& name, std::set<std::string> ids) {
  ++unsettled_;
  auto original = std::make_shared<const std::set<std::string>>(ids);
  waitForPrinter(jobID, name, original, std::move(ids), true);
}

// The job stays "printing" while CUPS holds its requests. A pause leaves the
// queue (advance false) but the requests are still followed and the job
// settled, so none is left "printing".
void PrintQueueWorker::waitForPrinter(std::int64_t jobID, const std::string& name, RequestIDs original,
                                      std::set<std::string> left, bool advance) {
  if (left.empty()) return settle(jobID, name, original, advance);
  if (advance && pauseRequested_) {
    halt(Paused{"Paused \xE2\x80\x94 " + idsText(left) + " still with the printer"});
    advance = false;
  }
  if (advance) setPhase("Waiting for the printer \xE2\x80\x94 " + idsText(left));
  onWorkQueue(
      [this, jobID, name, original, left, advance] {
        // An lpstat that fails or times out knows nothing: every id is kept.
        auto kept = left;
        if (const auto active = activeRequests()) {
          kept.clear();
          std::set_intersection(left.begin(), left.end(), active->begin(), active->end(),
                                std::inserter(kept, kept.end()));
        }
        onMainQueue([this, jobID, name, original, kept, advance] {
          waitForPrinter(jobID, name, original, kept, advance);
        });
      },
      services_.pollInterval);
}

void PrintQueueWorker::settle(std::int64_t jobID, const std::string& name, RequestIDs original, bool advance) {
  onWorkQueue([this, jobID, name, original, advance] {
    std::optional<std::string> reason;
    for (const auto& id : *original)
      if ((reason = requestFailure(services_.jobStatus(id), id))) break;
    onMainQueue([this, jobID, name, reason, advance] {
      --unsettled_;
      if (reason) {
        if (advance) return fail(jobID, name, *reason);
        if (auto database = services_.database()) try {
            PrintJobStore(database).markFailed(jobID, *reason);
          } catch (...) {
          }
        return notify();
      }
      std::optional<std::string> error;
      if (auto database = services_.database()) try {
          PrintJobStore(database).markDone(jobID);
        } catch (...) {
          error = errorText(std::current_exception());
        }
      notify();
      if (error) {
        platform::traceLine("[PrintQueue] markDone failed for job " + std::to_string(jobID) + ": " + *error);
        if (advance) halt(Paused{"Could not record " + quoted(name) + " as done: " + *error});
        return;
      }
      if (advance) step();
    });
  });
}

void PrintQueueWorker::fail(std::int64_t jobID, const std::string& name, const std::string& reason) {
  if (auto database = services_.database()) try {
      PrintJobStore(database).markFailed(jobID, reason);
    } catch (...) {
    }
  onMainQueue([this, name, reason] { halt(Paused{quoted(name) + " failed: " + reason}); });
}

}  // namespace app
