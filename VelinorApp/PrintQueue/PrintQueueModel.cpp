#include "VelinorApp/PrintQueue/PrintQueueModel.hpp"

#include "VelinorApp/PrintQueue/PrintJobStore.hpp"

namespace app {

PrintQueueModel::PrintQueueModel(DatabaseSource database, PrintQueueWorker& worker)
    : database_(std::move(database)), worker_(worker) {}

void PrintQueueModel::reload() {
  std::optional<std::int64_t> remembered;
  if (const auto* job = selectedJob()) remembered = job->id;
  jobs_.clear();
  if (auto database = database_()) try {
      jobs_ = PrintJobStore(database).queueJobs();
    } catch (...) {
      jobs_.clear();
    }
  selected_.reset();
  if (remembered)
    for (std::size_t row = 0; row < jobs_.size(); ++row)
      if (jobs_[row].id == remembered) {
        selected_ = row;
        break;
      }
}

void PrintQueueModel::select(std::optional<std::size_t> row) {
  selected_ = row && *row < jobs_.size() ? row : std::nullopt;
}

const PrintJobRecord* PrintQueueModel::selectedJob() const { return selected_ ? &jobs_[*selected_] : nullptr; }

std::string PrintQueueModel::cellText(std::size_t row, const std::string& column) const {
  if (row >= jobs_.size()) return {};
  const auto& job = jobs_[row];
  if (column == "pos") return std::to_string(row + 1);
  if (column == "job") return PrintQueueWorker::title(job);
  if (column == "client") return job.clientName.value_or("");
  if (column == "media") {
    std::string text = job.mediaName.value_or("");
    if (job.quality) text += (text.empty() ? "" : " \xC2\xB7 ") + *job.quality;
    return text;
  }
  if (column == "paper") return job.paperSize.value_or("");
  if (column == "status") return statusCell(job).text;
  return {};
}

PrintQueueModel::StatusCell PrintQueueModel::statusCell(const PrintJobRecord& job) {
  if (job.status == "queued") {
    const std::string render = job.renderState.value_or("");
    if (render == "rendering") return {"Queued \xC2\xB7 rendering\xE2\x80\xA6", Tone::normal, {}};
    if (render == "rendered") return {"Queued \xC2\xB7 rendered", Tone::normal, {}};
    if (render == "failed") return {"Queued \xC2\xB7 render failed", Tone::warning, job.renderError.value_or("")};
    return {"Queued", Tone::normal, {}};
  }
  if (job.status == "printing") return {"Printing\xE2\x80\xA6", Tone::normal, {}};
  if (job.status == "failed")
    return {"Failed \xE2\x80\x94 " + job.failedReason.value_or("unknown"), Tone::error, job.failedReason.value_or("")};
  return {job.status, Tone::normal, {}};
}

std::int64_t PrintQueueModel::queuedCount() const {
  if (auto database = database_()) try {
      return PrintJobStore(database).queuedCount();
    } catch (...) {
    }
  return 0;
}

std::string PrintQueueModel::startPauseTitle() const { return worker_.isRunning() ? "Pause" : "Start Queue"; }

std::string PrintQueueModel::statusLine() const {
  if (!std::holds_alternative<PrintQueueWorker::Idle>(worker_.state()))
    return PrintQueueWorker::stateText(worker_.state());
  const auto waiting = queuedCount();
  return waiting > 0 ? std::to_string(waiting) + " job(s) waiting." : "Queue idle.";
}

bool PrintQueueModel::canStartPause() const { return worker_.isRunning() || queuedCount() > 0; }
bool PrintQueueModel::canMoveToFront() const { return selectedJob() && selectedJob()->status == "queued"; }
bool PrintQueueModel::canRetry() const { return selectedJob() && selectedJob()->status == "failed"; }
bool PrintQueueModel::canRemove() const { return selectedJob() && selectedJob()->status != "printing"; }

std::string PrintQueueModel::removeQuestion() const {
  const auto* job = selectedJob();
  const std::string name = job && job->jobName ? *job->jobName : "this job";
  return "Remove \"" + name + "\" from the queue?";
}

template <class Body>
void PrintQueueModel::write(Body body) {
  if (auto database = database_()) try {
      PrintJobStore store(database);
      body(store);
    } catch (...) {
    }
  reload();
}

void PrintQueueModel::startPause() {
  if (worker_.isRunning())
    worker_.requestPause();
  else
    worker_.start();
}

void PrintQueueModel::moveToFront() {
  if (!canMoveToFront()) return;
  const auto id = *selectedJob()->id;
  write([&](PrintJobStore& store) { store.enqueue(id, true); });
}

void PrintQueueModel::retry() {
  if (!canRetry()) return;
  const auto id = *selectedJob()->id;
  write([&](PrintJobStore& store) { store.enqueue(id, false); });
}

void PrintQueueModel::remove() {
  if (!canRemove()) return;
  const auto id = *selectedJob()->id;
  write([&](PrintJobStore& store) { store.removeFromQueue(id); });
}

}  // namespace app
