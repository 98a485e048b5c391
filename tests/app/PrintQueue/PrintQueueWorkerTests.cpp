/*
 * Runs the queue worker against a real store and checks what it leaves behind: job statuses,
 * failure reasons, queue order and the phases a delegate saw. Two ways of printing are covered.
 * With a default disposition the worker renders the sheet and spools it; with a ready one it sends
 * the prepared stream through lp, then follows the request by lpstat and its CUPS state until it
 * ends. Most tests replace these outer steps with shell scripts and lambdas, while the last two
 * use real CUPS queues. Worker callbacks arrive through the main queue, so waits have to run that
 * queue.
 */
#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/print/PrintTicket.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"
#include "tests/support/CupsRig.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::PrintQueueWorker;
using app::PrintRenderPool;
using Disposition = PrintRenderPool::Disposition;

fs::path script(const std::string& name, const std::string& body) {
  const fs::path path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// The queue window: records what it was told and answers the checkpoint.
class Window : public app::PrintQueueWorkerDelegate {
 public:
  void printQueueWorkerDidChange(PrintQueueWorker& worker) override {
    // A repeated text is recorded once, so polling in one state does not fill the list, yet short
    // phases the worker has already left can still be found with saw().
    const auto text = PrintQueueWorker::stateText(worker.state());
    if (phases.empty() || phases.back() != text) phases.push_back(text);
  }
  bool isInWindow() const override { return onScreen; }
  void presentMediaCheckpoint(const std::string& message, const std::string& informative,
                              std::function<void(bool)> answer) override {
    checkpoints.push_back(message + "\n" + informative);
    // Scripted answers are used up in order and an empty list confirms, so tests not about the
    // checkpoint need no set-up. The answer is given before this call returns.
    const bool confirm = answers.empty() ? true : answers.front();
    if (!answers.empty()) answers.pop_front();
    answer(confirm);
  }
  bool saw(const std::string& phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }

  bool onScreen = true;
  std::deque<bool> answers;
  std::vector<std::string> checkpoints;
  std::vector<std::string> phases;
};

class PrintQueueWorkerTest : public printqueuetest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    rig_.addRawQueue("raw");
    // The list has to exist from the start: cat on a missing file exits non-zero, which would
    // count as a failing lpstat and not as an empty list.
    platform::writeFileAtomically(home() / "lpstat.lines", "");
    services_.database = [this] { return database(); };
    services_.pollInterval = 20ms;
    services_.toolTimeouts.lpstat = 500ms;
    // One second here is what the LpHangs case expects to read in its failure reason.
    services_.toolTimeouts.lp = 1000ms;
    // lpstat lists the lines of a file the test writes; "fail" and "hang" act so.
    services_.toolPaths.lpstat = script("lpstat",
                                        "[ -e '" + (home() / "lpstat.fail").string() + "' ] && exit 1\n"
                                        "[ -e '" + (home() / "lpstat.hang").string() + "' ] && exec sleep 60\n"
                                        "cat '" + (home() / "lpstat.lines").string() + "'\n");
    // Keeps its arguments for inspection and answers with request raw-5 each time, so every job
    // sent through it is looked up under that one id.
    services_.toolPaths.lp = script("lp", "echo \"$@\" > '" + (home() / "lp.args").string() +
                                              "'\necho 'request id is raw-5 (1 file(s))'\n");
    // An id without an entry gives no status at all, which is not the same as a job that has
    // ended. The lock is there because tests change states_ while a worker is running.
    services_.jobStatus = [this](const std::string& id) -> std::optional<platform::PrintJobStatus> {
      std::lock_guard lock(mutex_);
      const auto found = states_.find(id);
      if (found == states_.end()) return std::nullopt;
      return found->second;
    };
    services_.kickRenderPool = [this] { ++kicks_; };
    // Entries are taken in order, but the last one stays: with {rendering, ready} the first call
    // gets rendering and each later one ready, for later jobs too. An empty list gives the default
    // disposition, which leads to renderSheet and spool.
    services_.disposition = [this](const app::PrintJobRecord&, const platform::PrintInfo&, const app::SheetDocument&) {
      std::lock_guard lock(mutex_);
      if (dispositions_.empty()) return Disposition{};
      auto next = dispositions_.front();
      if (dispositions_.size() > 1) dispositions_.pop_front();
      return next;
    };
    services_.discardStream = [this](std::int64_t id) {
      std::lock_guard lock(mutex_);
      discarded_.push_back(id);
    };
    services_.renderSheet = [this](const app::SheetDocument&, const platform::PrintInfo&) -> std::shared_ptr<void> {
      return renders_ ? std::make_shared<int>(1) : nullptr;
    };
    services_.spool = [this](const std::shared_ptr<void>&, const app::SheetDocument&, const platform::PrintInfo&,
                             const std::string& title) {
      spooled_.push_back(title);
      return spools_;
    };
    services_.beginActivity = [this](const std::string& reason) -> std::shared_ptr<void> {
      activityReasons_.push_back(reason);
      return std::make_shared<int>(0);
    };
  }

  static fs::path home() { return testsupport::temporaryHome(); }
  static void lpstatLists(const std::string& lines) { platform::writeFileAtomically(home() / "lpstat.lines", lines); }

  // Builds a job that passes the pre-flight: source file, hash, record columns and ticket all
  // agree. A nullopt argument is left out of both record and ticket, giving a job with that detail
  // unrecorded. Returns the row id.
  std::int64_t queueJob(const std::string& name, std::optional<std::string> paper = "Letter",
                        std::optional<std::string> media = "Baryta", std::optional<std::string> quality = "High") {
    const auto file = home() / (name + ".tif");
    platform::writeFileAtomically(file, "pixels of " + name);
    auto record = job(name, "queued");
    // What the ticket reads, so the pre-flight finds no drift.
    platform::PrintInfo info;
    info.printerName = "raw";
    info.localizedPaperName = paper;
    if (media) info.printSettings["MediaType"] = *media;
    if (quality) info.printSettings["cupsPrintQuality"] = *quality;
    if (paper) record.paperSize = *paper + " (612x792 pt)";
    // Moved from only now, after the ticket settings above have read them.
    record.mediaName = std::move(media);
    record.quality = std::move(quality);
    const auto ticket = platform::encodePrintTicket(info);
    record.vendorBlob = std::vector<std::uint8_t>(ticket.begin(), ticket.end());
    auto placed = image(file.string());
    // The hash lets the pre-flight tell a file that was merely touched from one whose bytes
    // changed.
    placed.contentHash = platform::sha256HexOfFile(file);
    const auto id = *jobs().insert(record, {placed}).id;
    jobs().enqueue(id, false);
    return id;
  }
  // Both helpers need the id of a stored job, as the optional is dereferenced directly; a job with
  // no failure reason reads as an empty string.
  std::string status(std::int64_t id) { return jobs().job(id)->status; }
  std::string failure(std::int64_t id) { return jobs().job(id)->failedReason.value_or(""); }

  // Runs the main queue while it waits, because a plain sleep would hold up the worker's
  // callbacks. False means the limit passed first.
  bool until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s) {
    return platform::runMainQueueUntil(condition, limit);
  }
  static bool isIdle(const PrintQueueWorker& worker) { return std::holds_alternative<PrintQueueWorker::Idle>(worker.state()); }
  static bool isPaused(const PrintQueueWorker& worker) { return std::holds_alternative<PrintQueueWorker::Paused>(worker.state()); }

  testsupport::CupsRig rig_;
  PrintQueueWorker::Services services_ = PrintQueueWorker::defaultServices();
  std::shared_ptr<Window> window_ = std::make_shared<Window>();
  std::mutex mutex_;
  std::map<std::string, platform::PrintJobStatus> states_;
  std::deque<Disposition> dispositions_;
  std::vector<std::int64_t> discarded_;
  std::vector<std::string> spooled_;
  std::vector<std::string> activityReasons_;
  int kicks_ = 0;
  bool renders_ = true;
  bool spools_ = true;
};

TEST_F(PrintQueueWorkerTest, StartingWithNothingQueuedEndsIdleWithoutTheActivity) {
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return isIdle(worker); }));
  EXPECT_TRUE(window_->saw("Starting the queue"));
  // The activity was taken once although there was nothing to print, and is given back by the time
  // the worker is idle.
  EXPECT_EQ(activityReasons_, std::vector<std::string>{"SorvanePrint batch queue is printing"});
  EXPECT_FALSE(worker.holdsActivity());
  EXPECT_EQ(kicks_, 1);
}

// Paper, media and quality together decide. Four jobs give three checkpoints: First asks, Second
// has the same Letter, Baryta and High and passes straight on, Third differs in quality alone, and
// Bare has none of the three.
TEST_F(PrintQueueWorkerTest, MediaCheckpointAtEveryChangeOfPaper) {
  const auto first = queueJob("First");
  const auto second = queueJob("Second");
  const auto third = queueJob("Third", "Letter", "Baryta", "Draft");
  const auto bare = queueJob("Bare", std::nullopt, std::nullopt, std::nullopt);
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return isIdle(worker); })) << PrintQueueWorker::stateText(worker.state());
  for (auto id : {first, second, third, bare}) EXPECT_EQ(status(id), "done") << id;
  EXPECT_EQ(spooled_, (std::vector<std::string>{"First", "Second", "Third", "Bare"}));
  ASSERT_EQ(window_->checkpoints.size(), 3u);
  EXPECT_EQ(window_->checkpoints[0],
            "Media checkpoint\n\"First\" prints on: Letter (612x792 pt) \xC2\xB7 media Baryta \xC2\xB7 High\n\n"
            "Load that paper and confirm to continue the queue.");
  EXPECT_NE(window_->checkpoints[1].find("\"Third\" prints on:"), std::string::npos);
  EXPECT_EQ(window_->checkpoints[2],
            "Media checkpoint\n\"Bare\" prints on: unrecorded paper\n\nLoad that paper and confirm to continue the queue.");
  EXPECT_TRUE(window_->saw("Waiting for media confirmation \xE2\x80\x94 First"));
  EXPECT_TRUE(window_->saw("Pre-flight \xE2\x80\x94 Second"));
  EXPECT_TRUE(window_->saw("Spooling \xE2\x80\x94 Second"));
  EXPECT_EQ(PrintQueueWorker::mediaKey(*jobs().job(bare)), "?|?|?");
  expectSoundFile();
}

TEST_F(PrintQueueWorkerTest, DeclinedOrUnseenCheckpointLeavesTheJobAtTheHead) {
  const auto first = queueJob("First");
  const auto second = queueJob("Second");
  {
    PrintQueueWorker worker(services_);
    worker.start();  // no window
    ASSERT_TRUE(until([&] { return isPaused(worker); }));
    EXPECT_EQ(PrintQueueWorker::stateText(worker.state()),
              "Media confirmation needed \xE2\x80\x94 open the Print Queue window");
    EXPECT_FALSE(worker.holdsActivity());
  }
  for (bool onScreen : {false, true}) {
    PrintQueueWorker worker(services_);
    window_->onScreen = onScreen;
    // In the off-screen pass this refusal is not used up; the worker pauses without presenting
    // anything.
    window_->answers = {false};
    worker.setDelegate(window_);
    worker.start();
    ASSERT_TRUE(until([&] { return isPaused(worker); }));
    EXPECT_EQ(PrintQueueWorker::stateText(worker.state()), "Paused at media change");
  }
  // One checkpoint from two passes: only the on-screen window was asked.
  EXPECT_EQ(window_->checkpoints.size(), 1u);
  EXPECT_EQ(status(first), "queued");
  EXPECT_EQ(status(second), "queued");
  EXPECT_EQ(jobs().claimNextQueuedID(), first);
}

TEST_F(PrintQueueWorkerTest, EveryFailureFailsTheJobAndPausesTheQueue) {
  // arrange breaks one thing for a job already queued. The reason is compared as a prefix, so
  // system wording may follow it, and an empty reason marks the case that has to succeed.
  struct Case {
    std::string name;
    std::function<void(std::int64_t id)> arrange;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"Moved", [](std::int64_t) { fs::remove(home() / "Moved.tif"); }, "missing source file: Moved.tif"},
      {"Edited", [](std::int64_t) { platform::writeFileAtomically(home() / "Edited.tif", "retouched"); },
       "source file changed since it was queued: Edited.tif"},
      {"Touched", [](std::int64_t) { fs::last_write_time(home() / "Touched.tif", fs::file_time_type::clock::now()); },
       ""},
      {"Foreign",
       [this](std::int64_t id) {
         database()->run("UPDATE jobs SET vendor_blob = ? WHERE id = ?",
                         {std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't'}, id});
       },
       "no readable driver ticket"},
      {"Refused", [this](std::int64_t) { dispositions_ = {Disposition::failed("paper too wide")}; },
       "the RIP refused the page \xE2\x80\x94 paper too wide"},
      {"Unrendered", [this](std::int64_t) { renders_ = false; }, "render failed"},
      {"Unspooled", [this](std::int64_t) { spools_ = false; }, "the driver refused the job (spool failed)"},
      {"LpRefused",
       [this](std::int64_t) {
         dispositions_ = {Disposition::ready(home() / "s.prn", "raw")};
         // The padded text and trailing newline check that lp's error output is trimmed before it
         // goes into the reason.
         services_.toolPaths.lp = script("lp-refuses", "echo '  lp: The printer or class does not exist.\n' >&2; exit 1\n");
       },
       "the queue refused the rendered sheet \xE2\x80\x94 lp: The printer or class does not exist."},
      {"LpHangs",
       [this](std::int64_t) {
         dispositions_ = {Disposition::ready(home() / "s.prn", "raw")};
         services_.toolPaths.lp = script("lp-hangs", "exec sleep 60\n");
       },
       "could not run lp: no answer within 1 s"},
      {"LpMissing",
       [this](std::int64_t) {
         dispositions_ = {Disposition::ready(home() / "s.prn", "raw")};
         services_.toolPaths.lp = home() / "no-lp";
       },
       "could not run lp: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = queueJob(c.name);
    const auto next = queueJob(c.name + " next");
    // Undoes what the previous case set. Tool paths need no reset, as each lp case sets its own
    // and they come last.
    renders_ = spools_ = true;
    dispositions_.clear();
    // Has to come before the worker is built, since some cases change services_, and after
    // queueJob, since others damage the queued file or row.
    c.arrange(id);
    PrintQueueWorker worker(services_);
    worker.setDelegate(window_);
    worker.start();
    if (c.reason.empty()) {  // touched, same bytes: passes
      ASSERT_TRUE(until([&] { return isIdle(worker); })) << PrintQueueWorker::stateText(worker.state());
      EXPECT_EQ(status(id), "done");
      continue;
    }
    ASSERT_TRUE(until([&] { return isPaused(worker); }));
    EXPECT_EQ(status(id), "failed");
    EXPECT_EQ(failure(id).rfind(c.reason, 0), 0u) << failure(id);
    EXPECT_EQ(PrintQueueWorker::stateText(worker.state()), "\"" + c.name + "\" failed: " + failure(id));
    EXPECT_EQ(status(next), "queued");
    EXPECT_FALSE(worker.holdsActivity());
    // Left queued, this job would stand ahead of the next case's and be printed in its place.
    jobs().removeFromQueue(next);
  }
  // The three lp cases add nothing here: a stream that lp did not accept is kept.
  EXPECT_EQ(discarded_.size(), 1u);  // the refused page's stream
  expectSoundFile();
}

TEST_F(PrintQueueWorkerTest, RawJobStaysPrintingUntilCupsReportsItsEnd) {
  platform::writeFileAtomically(home() / "s.prn", "stream");
  const auto first = queueJob("First");
  dispositions_ = {Disposition::rendering(), Disposition::ready(home() / "s.prn", "raw")};
  lpstatLists("raw-5 user 1024 Sat 19 Dec 2026\n");
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return window_->saw("Waiting for the printer \xE2\x80\x94 raw-5"); }));
  EXPECT_TRUE(window_->saw("Rendering in the background \xE2\x80\x94 First"));
  EXPECT_TRUE(window_->saw("Sending the rendered sheet \xE2\x80\x94 First"));
  EXPECT_EQ(platform::readFileText(home() / "lp.args"), "-d raw -o raw -t First " + (home() / "s.prn").string() + "\n");
  // Once lp has accepted the file the stream is discarded, though the job itself is still
  // printing.
  EXPECT_EQ(discarded_, std::vector<std::int64_t>{first});
  EXPECT_EQ(status(first), "printing");

  // lpstat failing or hanging knows nothing: the request is still followed.
  for (const char* broken : {"lpstat.fail", "lpstat.hang"}) {
    // The breakage goes in before the list is emptied, otherwise a poll in between would read a
    // sound, empty list and take the request for finished.
    platform::writeFileAtomically(home() / broken, "1");
    lpstatLists("");
    // 1200 ms is more than twice the 500 ms lpstat limit, long enough for a hanging call to run
    // into it. The drain then delivers whatever was posted meanwhile.
    std::this_thread::sleep_for(1200ms);
    platform::drainMainQueue();
    EXPECT_TRUE(worker.isRunning()) << broken;
    EXPECT_EQ(status(first), "printing") << broken;
    // Same care on the way back: the request is listed again before lpstat recovers.
    lpstatLists("raw-5 user 1024 Sat 19 Dec 2026\n");
    fs::remove(home() / broken);
  }

  const auto second = queueJob("Second");
  {
    // The end state is in place before the request leaves the list, so the worker finds it when it
    // looks. Second is sent under raw-5 as well and settles from the same entry.
    std::lock_guard lock(mutex_);
    states_["raw-5"] = {platform::PrintJobState::completed, {}, {}, {}};
  }
  lpstatLists("");
  ASSERT_TRUE(until([&] { return isPaused(worker) || isIdle(worker); }));
  EXPECT_TRUE(isIdle(worker)) << PrintQueueWorker::stateText(worker.state());
  EXPECT_EQ(status(first), "done");
  EXPECT_EQ(status(second), "done");

  // Aborted and cancelled requests fail their job with CUPS's reason, or
  // without one when CUPS gave none.
  struct End {
    platform::PrintJobStatus status;
    std::string reason;
  };
  using platform::PrintJobState;
  // CUPS's message wins when there is one; failing that the state reasons are joined with a comma,
  // and with neither the sentence ends after the id.
  const std::vector<End> ends{
      {{PrintJobState::aborted, {}, {}, {}}, "the print system aborted raw-5"},
      {{PrintJobState::canceled, {}, {}, {}}, "raw-5 was cancelled in the print system"},
      {{PrintJobState::aborted, {"job-aborted-by-system"}, "Unable to open device file", {}},
       "the print system aborted raw-5: Unable to open device file"},
      {{PrintJobState::canceled, {"job-canceled-by-user", "job-canceled-at-device"}, "", {}},
       "raw-5 was cancelled in the print system: job-canceled-by-user, job-canceled-at-device"},
  };
  // The same worker is started again each time, first from idle and then from paused. The list is
  // still empty, so each request counts as ended without a further change.
  for (const auto& [end, reason] : ends) {
    const auto id = queueJob("Stopped");
    dispositions_ = {Disposition::ready(home() / "s.prn", "raw")};
    {
      std::lock_guard lock(mutex_);
      states_["raw-5"] = end;
    }
    worker.start();
    ASSERT_TRUE(until([&] { return isPaused(worker); }));
    EXPECT_EQ(status(id), "failed");
    EXPECT_EQ(failure(id), reason);
  }
}

TEST_F(PrintQueueWorkerTest, PauseWhileFollowingStillSettlesTheJob) {
  platform::writeFileAtomically(home() / "s.prn", "stream");
  const auto first = queueJob("First");
  const auto second = queueJob("Second");
  dispositions_ = {Disposition::ready(home() / "s.prn", "raw")};
  lpstatLists("raw-5 user 1024\n");
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return window_->saw("Waiting for the printer \xE2\x80\x94 raw-5"); }));
  worker.requestPause();
  ASSERT_TRUE(until([&] { return isPaused(worker); }));
  EXPECT_EQ(PrintQueueWorker::stateText(worker.state()), "Paused \xE2\x80\x94 raw-5 still with the printer");
  EXPECT_EQ(status(first), "printing");
  EXPECT_EQ(worker.unsettledJobCount(), 1u);
  {
    std::lock_guard lock(mutex_);
    states_["raw-5"] = {platform::PrintJobState::completed, {}, {}, {}};
  }
  lpstatLists("");
  // Settling happens while paused and must not restart the queue, so Second stays where it is.
  ASSERT_TRUE(until([&] { return worker.unsettledJobCount() == 0; }));
  EXPECT_EQ(status(first), "done");
  EXPECT_EQ(status(second), "queued");
  EXPECT_TRUE(isPaused(worker));
}

TEST_F(PrintQueueWorkerTest, StoreFaultsPauseAndLeaveNothingPrinting) {
  // The claimed job cannot be read back: it goes back to the queue.
  const auto first = queueJob("First");
  // Reading a job needs the clients table while claiming does not, so the worker fails after it
  // has taken the job out of the queue.
  database()->run("ALTER TABLE clients RENAME TO clients_away");
  {
    PrintQueueWorker worker(services_);
    worker.setDelegate(window_);
    worker.start();
    ASSERT_TRUE(until([&] { return isPaused(worker); }));
    EXPECT_EQ(PrintQueueWorker::stateText(worker.state()).rfind("Queue read failed: ", 0), 0u);
    // Counted with plain SQL, since jobs().job() would fail as well while the table is away.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs WHERE status = 'printing'"), 0);
  }
  database()->run("ALTER TABLE clients_away RENAME TO clients");
  EXPECT_EQ(status(first), "queued");

  // Recording the job as done fails: the queue pauses instead of going on.
  const auto second = queueJob("Second");
  // The trigger refuses only the change to done, so claiming and printing work and the last write
  // fails. First is still queued from the block above and is the job that meets it.
  database()->run(
      "CREATE TRIGGER refuse_done BEFORE UPDATE OF status ON jobs WHEN NEW.status = 'done' "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return isPaused(worker); }));
  EXPECT_NE(PrintQueueWorker::stateText(worker.state()).find("Could not record \"First\" as done: "), std::string::npos)
      << PrintQueueWorker::stateText(worker.state());
  EXPECT_EQ(status(second), "queued");

  // Without a store the queue cannot be read.
  services_.database = [] { return std::shared_ptr<shared::SorvaneDatabase>(); };
  PrintQueueWorker storeless(services_);
  storeless.start();
  ASSERT_TRUE(until([&] { return isPaused(storeless); }));
  EXPECT_EQ(PrintQueueWorker::stateText(storeless.state()), "The shared store is unavailable");
}

}  // namespace

namespace {

// The normal way of printing gives no request id. A job that CUPS aborts
// before the worker looks again must still be settled from its end.
TEST_F(PrintQueueWorkerTest, SpooledJobThatCupsAbortsAtOnceEndsFailed) {
  rig_.addRefusingQueue("refuse");
  // Empty tool paths take the scripts out of play, and the states now come from CUPS itself.
  services_.toolPaths = {};
  services_.jobStatus = [](const std::string& id) { return platform::jobStatus(id); };
  platform::writeFileAtomically(home() / "sheet.prn", "\x1b" "sheet");
  // Hands the sheet to CUPS as a print operation would, and returns only
  // once CUPS has given up on it.
  services_.spool = [this](const std::shared_ptr<void>&, const app::SheetDocument&, const platform::PrintInfo&,
                           const std::string& title) {
    spooled_.push_back(title);
    // The completed list is read before the sheet is sent; a difference afterwards means CUPS has
    // finished with it. If 60 s pass without one the lambda returns false, which counts as a
    // failed spool.
    const auto before = rig_.tool("/usr/bin/lpstat", {"-W", "completed", "-o", "refuse"}, true);
    rig_.tool("/usr/bin/lp", {"-d", "refuse", "-o", "raw", "-t", title, (home() / "sheet.prn").string()});
    return platform::runMainQueueUntil(
        [&] { return rig_.tool("/usr/bin/lpstat", {"-W", "completed", "-o", "refuse"}, true) != before; }, 60s);
  };
  const auto id = queueJob("Refused");
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] { return !worker.isRunning(); }, 90s)) << PrintQueueWorker::stateText(worker.state());
  EXPECT_EQ(spooled_, std::vector<std::string>{"Refused"});
  EXPECT_EQ(status(id), "failed");
  EXPECT_EQ(failure(id).rfind("the print system aborted refuse-", 0), 0u) << failure(id);
  EXPECT_TRUE(isPaused(worker)) << PrintQueueWorker::stateText(worker.state());
}

// Real lp, lpstat and CUPS job states on the rig's raw queue.
TEST_F(PrintQueueWorkerTest, ThreeRawJobsReachThePrinterByteForByte) {
  services_.toolPaths = {};
  services_.jobStatus = [](const std::string& id) { return platform::jobStatus(id); };
  std::vector<std::string> streams;
  for (int i = 0; i < 3; ++i) {
    std::string bytes = "\x1b" "raw stream " + std::to_string(i) + "\n";
    // Since 31 is odd, 256 steps run through all byte values, zero and newline included, and 5000
    // bytes repeat that 19 times and more. For i = 1 the run starts 7, 38, 69, so the three
    // streams differ.
    for (int k = 0; k < 5000; ++k) bytes.push_back(static_cast<char>((k * 31 + i * 7) % 256));
    streams.push_back(bytes);
    platform::writeFileAtomically(home() / ("job" + std::to_string(i) + ".prn"), bytes);
  }
  std::vector<std::int64_t> ids;
  // Quotes and a line break in the name go into the lp title and the source file's name, where
  // they must not split or end an argument.
  for (int i = 0; i < 3; ++i) ids.push_back(queueJob("Sheet \"" + std::to_string(i) + "\"\nnext line"));
  // One stream per job in queue order; each ask takes the front entry, so the first job gets
  // job0.prn.
  for (int i = 0; i < 3; ++i) dispositions_.push_back(Disposition::ready(home() / ("job" + std::to_string(i) + ".prn"), "raw"));

  // A stopped printer holds the first job "printing" until it is enabled.
  rig_.tool("/usr/sbin/cupsdisable", {"raw"});
  PrintQueueWorker worker(services_);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(until([&] {
    return PrintQueueWorker::stateText(worker.state()).rfind("Waiting for the printer \xE2\x80\x94 raw-", 0) == 0;
  })) << PrintQueueWorker::stateText(worker.state());
  // The condition never holds, so this just runs the queue for 1.5 s, many 20 ms polls, to show
  // that waiting alone does not end the job.
  platform::runMainQueueUntil([] { return false; }, 1500ms);
  EXPECT_TRUE(worker.isRunning());
  EXPECT_EQ(status(ids[0]), "printing");
  rig_.tool("/usr/sbin/cupsenable", {"raw"});
  ASSERT_TRUE(until([&] { return !worker.isRunning(); }, 60s));
  EXPECT_TRUE(isIdle(worker)) << PrintQueueWorker::stateText(worker.state());
  for (auto id : ids) EXPECT_EQ(status(id), "done");
  for (int i = 0; i < 3; ++i) {
    // Output files carry the CUPS request number, which starts at 1 on this rig: i = 0 is
    // raw-1.out.
    const auto out = rig_.outputFolder() / ("raw-" + std::to_string(i + 1) + ".out");
    ASSERT_TRUE(rig_.waitForFile(out)) << out;
    EXPECT_EQ(platform::readFileText(out), streams[i]) << i;
  }
  EXPECT_TRUE(window_->saw("Waiting for the printer \xE2\x80\x94 raw-1"));
  expectSoundFile();

  // A job cancelled in CUPS ends failed with the reason.
  const auto cancelled = queueJob("Cancelled");
  dispositions_ = {Disposition::ready(home() / "job0.prn", "raw")};
  // Disabled again so that the job is still waiting when it is cancelled; being the fourth
  // request, it is raw-4.
  rig_.tool("/usr/sbin/cupsdisable", {"raw"});
  worker.start();
  ASSERT_TRUE(until([&] {
    return PrintQueueWorker::stateText(worker.state()).rfind("Waiting for the printer \xE2\x80\x94 raw-", 0) == 0;
  }));
  rig_.tool("/usr/bin/cancel", {"-a", "raw"});
  ASSERT_TRUE(until([&] { return isPaused(worker); }, 30s));
  EXPECT_EQ(status(cancelled), "failed");
  EXPECT_EQ(failure(cancelled), "raw-4 was cancelled in the print system");
  rig_.tool("/usr/sbin/cupsenable", {"raw"});
}

}  // namespace
