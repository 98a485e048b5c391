#pragma once
// Prints the batch queue: one claimed job at a time, a media checkpoint at
// every change of paper, a pre-flight against what was recorded, then a
// pre-rendered stream sent raw or the sheet spooled the normal way. Each job
// is followed in CUPS until it has left the queue and is settled from CUPS's
// final state: completed is done, aborted or cancelled is failed.
//
// State, the delegate and the confirmed media key live on the main queue;
// checks, tool runs and polls run on the serial work queue. Every failure
// marks the job failed and pauses the queue.
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintInfo.hpp"
#include "platform/print/PrintJobs.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace shared {
class SorvaneDatabase;
}

namespace app {

class PrintQueueWorker;

// The queue window. Held weakly: a closed window is never called again.
class PrintQueueWorkerDelegate {
 public:
  virtual ~PrintQueueWorkerDelegate() = default;
  virtual void printQueueWorkerDidChange(PrintQueueWorker& worker) = 0;
  // Whether the window is on screen to carry the media checkpoint.
  virtual bool isInWindow() const = 0;
  // Brings the window forward and asks; answer(true) for "Paper Loaded — Print".
  virtual void presentMediaCheckpoint(const std::string& message, const std::string& informative,
                                      std::function<void(bool confirmed)> answer) = 0;
};

class PrintQueueWorker {
 public:
  struct Running {
    std::string phase;
    friend bool operator==(const Running&, const Running&) = default;
  };
  struct Paused {
    std::string reason;
    friend bool operator==(const Paused&, const Paused&) = default;
  };
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  using State = std::variant<Running, Paused, Idle>;

  // Everything outside the worker; tests replace parts.
  struct Services {
    std::function<std::shared_ptr<shared::SorvaneDatabase>()> database;
    platform::CupsToolPaths toolPaths;
    platform::CupsToolTimeouts toolTimeouts;
    // CUPS's account of a request that has left the active list.
    std::function<std::optional<platform::PrintJobStatus>(const std::string& requestID)> jobStatus;
    std::function<void()> kickRenderPool;
    std::function<PrintRenderPool::Disposition(const PrintJobRecord&, const platform::PrintInfo&,
                                               const SheetDocument&)>
        disposition;
    std::function<void(std::int64_t jobID)> discardStream;
    // The normal way: the sheet rendered at 720 ppi on the work queue (none
    // when it fails), then printed without panels on the main queue (false
    // when the print system refused it). The window layer installs both
    // (setSheetOutput); without them every such job fails.
    std::function<std::shared_ptr<void>(const SheetDocument&, const platform::PrintInfo&)> renderSheet;
    std::function<bool(const std::shared_ptr<void>& sheet, const SheetDocument&, const platform::PrintInfo&,
                       const std::string& title)>
        spool;
    // Keeps the system from idle sleep while the returned token lives.
    std::function<std::shared_ptr<void>(const std::string& reason)> beginActivity;
    std::chrono::milliseconds pollInterval{3000};
  };

  // The application's services: the shared store, the CUPS tools, the shared
  // render pool, logind's idle inhibitor.
  static Services defaultServices();

  explicit PrintQueueWorker(Services services = defaultServices());
  ~PrintQueueWorker();
  PrintQueueWorker(const PrintQueueWorker&) = delete;
  PrintQueueWorker& operator=(const PrintQueueWorker&) = delete;

  static PrintQueueWorker& shared();
  // Installs the normal way of printing; main queue, before the queue starts.
  void setSheetOutput(decltype(Services::renderSheet) renderSheet, decltype(Services::spool) spool);

  // Main queue only.
  void start();
  void requestPause();
  bool isRunning() const { return std::holds_alternative<Running>(state_); }
  const State& state() const { return state_; }
  void setDelegate(std::weak_ptr<PrintQueueWorkerDelegate> delegate) { delegate_ = std::move(delegate); }
  bool holdsActivity() const { return activity_ != nullptr; }
  // Jobs handed to CUPS that have not yet left it, followed even while paused.
  std::size_t unsettledJobCount() const { return unsettled_.load(); }

  // Job title, quoted title and media key of a job.
  static std::string title(const PrintJobRecord& job);
  static std::string mediaKey(const PrintJobRecord& job);
  static std::string mediaCheckpointText(const PrintJobRecord& job);
  static std::string stateText(const State& state);

 private:
  struct Preflight;

  void step();
  void halt(State state);
  void setPhase(const std::string& phase);
  void notify();
  void checkpoint(const PrintJobRecord& job);
  void preflight(const PrintJobRecord& job);
  void choose(const PrintJobRecord& job, const std::shared_ptr<Preflight>& checked);
  void recheck(std::int64_t jobID, const std::shared_ptr<Preflight>& checked);
  void send(std::int64_t jobID, const std::string& title, const PrintRenderPool::Disposition& ready);
  void spool(std::int64_t jobID, const std::shared_ptr<Preflight>& checked);
  void follow(std::int64_t jobID, const std::string& title, std::set<std::string> ids);
  using RequestIDs = std::shared_ptr<const std::set<std::string>>;
  void waitForPrinter(std::int64_t jobID, const std::string& title, RequestIDs original, std::set<std::string> left,
                      bool advance);
  void settle(std::int64_t jobID, const std::string& title, RequestIDs original, bool advance);
  void fail(std::int64_t jobID, const std::string& title, const std::string& reason);
  void requeue(std::int64_t jobID);
  std::optional<std::set<std::string>> activeRequests() const;
  // The requests CUPS holds or has ended, for telling which ones a hand-over
  // made; work queue.
  std::optional<std::set<std::string>> snapshot() const;
  std::set<std::string> newRequests(const std::optional<std::set<std::string>>& before) const;
  // Runs on the work queue while the worker lives.
  void onWorkQueue(std::function<void()> work, std::chrono::milliseconds delay = {});
  void onMainQueue(std::function<void()> work);

  Services services_;
  State state_ = Idle{};
  std::weak_ptr<PrintQueueWorkerDelegate> delegate_;
  std::shared_ptr<void> activity_;
  std::optional<std::string> confirmedMediaKey_;
  std::atomic<bool> pauseRequested_{false};
  std::atomic<std::size_t> unsettled_{0};
  // Cleared by the destructor; queued steps of a gone worker do nothing.
  std::shared_ptr<std::atomic<bool>> alive_;
  platform::DispatchQueue workQueue_;
};

}  // namespace app
