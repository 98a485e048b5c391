/*
 * Tests the bookkeeping of PrintRenderPool around a job store, with the render steps replaced by
 * quick fakes: which jobs a kick takes, how many run at once, what the rows say afterwards and
 * which files are deleted. The fixture fills the pool's services with lambdas that read its own
 * fields, so a test steers the next pass by changing key_, outcome_ or batchQueue_. Tests queue
 * jobs, call kick() and then waitUntilIdle(), and only then look at rows, files and the recorded
 * runs. The fake pipeline may run several times at once, so it takes a mutex for its records.
 */
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/LockHolders.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/print/PrintTicket.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"
#include "tests/support/CupsRig.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

namespace fs = std::filesystem;
using app::PrinterDriverKind;
using app::PrintRenderPool;
using Case = PrintRenderPool::Disposition::Case;

// The lambdas in services_ hold a pointer to the fixture, so a pool must be gone before the
// fixture is. Each test keeps its pool as a local for that reason.
class PrintRenderPoolTest : public printqueuetest::StoreFixture {
 protected:
  void SetUp() override {
    // The base comes first because the services set up below hand out its database.
    StoreFixture::SetUp();
    rig_.addRawQueue("qtr");
    rig_.addRawQueue("laser");
    fs::create_directories(cache());
    services_.database = [this] { return database(); };
    services_.batchQueue = [this] { return batchQueue_.load(); };
    services_.cacheFolder = [] { return std::optional<fs::path>(cache()); };
    // Only the queue called qtr gets a target; a job for laser is thereby one the pool has to
    // leave alone. The two paths are never opened, as the fake key and pipeline ignore the target.
    services_.target = [](const platform::PrintInfo& info) -> std::optional<PrintRenderPool::Target> {
      if (info.printerName != "qtr") return std::nullopt;
      return PrintRenderPool::Target{PrinterDriverKind(PrinterDriverKind::Kind::quadToneRIP), "qtr", "/f", "/p"};
    };
    // The key is key_ followed by the bit depth, so "k" at 16 bits gives "k16". Changing key_
    // makes the keys of all streams rendered before out of date.
    services_.renderKey = [this](const PrintRenderPool::Target&, const platform::PrintInfo&, int bits,
                                 app::PixelColorMode) { return key_ + std::to_string(bits); };
    // The file only has to exist, since the fake pipeline checks for it but never reads it.
    services_.renderPDF = [](const app::SheetDocument&, const platform::PrintInfo&, const fs::path& pdf) {
      platform::writeFileAtomically(pdf, "%PDF-1.4\n");
      return true;
    };
    services_.pipeline = [this](const fs::path& pdf, const fs::path& stream, const std::vector<std::string>& options,
                                const PrintRenderPool::Target&, std::int64_t id, const std::string&,
                                const fs::path& tmp) {
      {
        // The lock covers just the bookkeeping and is let go before the sleep. Held any longer, it
        // would force the runs one after another and peak_ could never pass 1.
        std::lock_guard lock(mutex_);
        EXPECT_TRUE(fs::exists(pdf));
        EXPECT_EQ(tmp.parent_path(), cache() / "tmp");
        EXPECT_TRUE(fs::is_directory(tmp));
        // Held while the run lasts, so a launch's sweep keeps it: flock(1) cannot take its lock.
        EXPECT_TRUE(testsupport::lockHeldElsewhere(tmp / "in-use"));
        temporaries_.push_back(tmp);
        options_ = options;
        ++running_;
        // The highest number of runs seen at the same moment, counted while the mutex is held.
        peak_ = std::max(peak_, running_);
        started_.push_back(id);
      }
      // Long enough for runs started together to overlap; without the wait a run could end before
      // the next one begins.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      {
        std::lock_guard lock(mutex_);
        --running_;
      }
      // Only a good outcome leaves a stream, so a test can tell from the missing file that nothing
      // was kept for a failed one.
      if (outcome_.done()) platform::writeFileAtomically(stream, "stream of job " + std::to_string(id));
      return outcome_;
    };
    services_.processorCount = [this] { return processors_; };
    services_.didChange = [this] { ++changes_; };
  }
  void TearDown() override {
    auto& defaults = platform::UserDefaults::standard();
    // User defaults outlive a single test, so a limit or switch left behind would change the tests
    // after it.
    for (const char* key : {PrintRenderPool::enabledKey, PrintRenderPool::maxParallelKey, PrintRenderPool::cacheGBKey})
      defaults.remove(key);
  }

  static fs::path cache() { return testsupport::temporaryHome() / "caches/PrintRenderCache"; }

  // Puts in a row with an encoded ticket and then queues it, returning the id that also names its
  // files in the cache. The size is in points and the default printer is the one with a target.
  std::int64_t queueJob(const std::string& name, double width = 612, double height = 792,
                        const std::string& printer = "qtr") {
    const auto file = testsupport::temporaryHome() / (name + ".tif");
    // Not a real picture: the fake renderPDF never opens the source.
    platform::writeFileAtomically(file, "pixels");
    auto record = job(name, "queued");
    platform::PrintInfo info;
    info.printerName = printer;
    info.paperSize = {width, height};
    info.printSettings = {{"ColorModel", std::string("Gray")}};
    const auto ticket = platform::encodePrintTicket(info);
    // The ticket goes into the row as bytes, and infoOf() later decodes it from there, so both the
    // pool and the tests work from the stored form.
    record.vendorBlob = std::vector<std::uint8_t>(ticket.begin(), ticket.end());
    const auto id = *jobs().insert(record, {image(file.string())}).id;
    jobs().enqueue(id, false);
    return id;
  }
  std::optional<std::string> state(std::int64_t id) { return jobs().job(id)->renderState; }
  app::PrintJobRecord row(std::int64_t id) { return *jobs().job(id); }
  // A default sheet stands for the stored one. It leads to 16 bits, which is why its key matches
  // the "k16" in the row.
  app::SheetDocument document() { return {}; }
  platform::PrintInfo infoOf(std::int64_t id) { return *app::PrintJobCapture::printInfo(row(id)); }

  testsupport::CupsRig rig_;
  PrintRenderPool::Services services_ = PrintRenderPool::defaultServices();
  // Atomic because the pool may ask for it from another thread while a test sets it.
  std::atomic<bool> batchQueue_{true};
  std::string key_ = "k";
  // Left empty it means a good run. It is read without the mutex, so tests change it only while
  // the pool is idle.
  PrintRenderPool::PipelineOutcome outcome_;
  unsigned processors_ = 8;
  std::atomic<int> changes_{0};
  std::mutex mutex_;
  int running_ = 0, peak_ = 0;
  std::vector<std::int64_t> started_;
  std::vector<fs::path> temporaries_;
  std::vector<std::string> options_;
};

TEST_F(PrintRenderPoolTest, SettingsReadWithTheirDefaults) {
  PrintRenderPool pool(services_);
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_TRUE(pool.isEnabled());
  defaults.setBool(PrintRenderPool::enabledKey, false);
  EXPECT_FALSE(pool.isEnabled());
  defaults.remove(PrintRenderPool::enabledKey);

  // Half the processors, but at least 1 and at most 4: 1 gives 0 and is raised to 1, 3 gives 1, 6
  // gives 3, 9 gives 4, and 12 gives 6 and is cut to 4.
  for (auto [processors, expected] : std::vector<std::pair<unsigned, int>>{{1, 1}, {3, 1}, {6, 3}, {9, 4}, {12, 4}}) {
    processors_ = processors;
    EXPECT_EQ(pool.maxParallel(), expected) << processors;
  }
  // A stored number wins over the processor count, which is still 12 here and would give 4.
  defaults.setInteger(PrintRenderPool::maxParallelKey, 2);
  EXPECT_EQ(pool.maxParallel(), 2);

  constexpr std::int64_t gib = std::int64_t{1} << 30;
  // Unset, zero and negative all mean the default of 8. The setting counts units of 2^30 bytes, so
  // a stored 2^33 would be 2^63 bytes, one more than the type can hold; such values end at the
  // maximum instead of wrapping to a negative limit.
  for (auto [stored, expected] : std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>>{
           {std::nullopt, 8 * gib}, {0, 8 * gib}, {-5, 8 * gib}, {3, 3 * gib},
           {std::int64_t{1} << 33, std::numeric_limits<std::int64_t>::max()},
           {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}}) {
    if (stored)
      defaults.setInteger(PrintRenderPool::cacheGBKey, *stored);
    else
      defaults.remove(PrintRenderPool::cacheGBKey);
    EXPECT_EQ(pool.cacheLimitBytes(), expected) << stored.value_or(-1);
  }
}

TEST_F(PrintRenderPoolTest, KickRendersQueuedJobsIntoStreamsAndTheWorkerGetsThem) {
  const auto first = queueJob("First");
  const auto second = queueJob("Second");
  const auto plain = queueJob("Plain", 612, 792, "laser");
  PrintRenderPool pool(services_);
  pool.kick();
  pool.waitUntilIdle();
  for (auto id : {first, second}) {
    EXPECT_EQ(state(id), "rendered") << id;
    EXPECT_EQ(row(id).renderStreamPath, (cache() / ("job-" + std::to_string(id) + ".prn")).string());
    // The key is stored with the row so that a later question can compare it with a fresh one.
    EXPECT_EQ(row(id).renderKey, "k16");
    EXPECT_FALSE(fs::exists(cache() / ("job-" + std::to_string(id) + ".pdf")));
    const auto answer = pool.disposition(row(id), infoOf(id), document());
    EXPECT_EQ(answer.kind, Case::ready);
    EXPECT_EQ(answer.queueID, "qtr");
  }
  // A job without a target gets no render state at all, which keeps it apart from one that was
  // tried and skipped.
  EXPECT_FALSE(state(plain));
  EXPECT_EQ(pool.disposition(row(plain), infoOf(plain), document()).kind, Case::notApplicable);
  // options_ holds what the last run got. Both rendered jobs carry the same ticket, so it doesn't
  // matter which one that was.
  EXPECT_EQ(options_, (std::vector<std::string>{"ColorModel=Gray", "media=Custom.612x792"}));
  // Each run had a private temporary folder, gone afterwards.
  ASSERT_EQ(temporaries_.size(), 2u);
  EXPECT_NE(temporaries_[0], temporaries_[1]);
  for (const auto& tmp : temporaries_) EXPECT_FALSE(fs::exists(tmp));
  // Two jobs were rendered and at least two reports are expected for each; further ones are
  // allowed.
  EXPECT_GE(changes_.load(), 4);

  // A changed key: the row is cleared, and the stale file goes at the next kick.
  key_ = "changed";
  // The row says "k16" and the key is now "changed16". Asking is not a mere look: the answer also
  // clears the render state, as the next line checks.
  EXPECT_EQ(pool.disposition(row(first), infoOf(first), document()).kind, Case::notApplicable);
  EXPECT_FALSE(state(first));
  // A stream deleted by hand.
  fs::remove(cache() / ("job-" + std::to_string(second) + ".prn"));
  EXPECT_EQ(pool.disposition(row(second), infoOf(second), document()).kind, Case::notApplicable);

  // Disabled: nothing, even for a good stream.
  platform::UserDefaults::standard().setBool(PrintRenderPool::enabledKey, false);
  EXPECT_EQ(pool.disposition(row(first), infoOf(first), document()).kind, Case::notApplicable);
}

TEST_F(PrintRenderPoolTest, OutcomesOfTheRIPAreRecorded) {
  const auto refused = queueJob("Refused");
  // The false flag makes this a refusal by the RIP, so the job is to be recorded as failed.
  outcome_ = {std::string("paper too wide"), false};
  PrintRenderPool pool(services_);
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_EQ(state(refused), "failed");
  EXPECT_EQ(row(refused).renderError, "paper too wide");
  EXPECT_FALSE(fs::exists(cache() / ("job-" + std::to_string(refused) + ".prn")));
  const auto answer = pool.disposition(row(refused), infoOf(refused), document());
  // The worker is told of the failure with the RIP's words and doesn't get the job back for normal
  // printing.
  EXPECT_EQ(answer.kind, Case::failed);
  EXPECT_EQ(answer.reason, "paper too wide");

  const auto skipped = queueJob("Skipped");
  // The same kind of message with the flag true gives "skipped". The text stays in the row, but
  // the worker is told notApplicable.
  outcome_ = {std::string("page-to-raster stage failed (1) INFO: x"), true};
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_EQ(state(skipped), "skipped");
  EXPECT_EQ(row(skipped).renderError, "page-to-raster stage failed (1) INFO: x");
  EXPECT_EQ(pool.disposition(row(skipped), infoOf(skipped), document()).kind, Case::notApplicable);

  // A skipped job is a candidate again, but only at the next kick: the pass
  // that ends its render does not pick it up again.
  EXPECT_EQ(std::count(started_.begin(), started_.end(), skipped), 1);
  // An empty outcome is a good one. The pool is idle at this point, so no run reads the field
  // while it changes.
  outcome_ = {};
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_EQ(state(skipped), "rendered");

  // The cache limit is checked before any work: a live stream fills it.
  platform::UserDefaults::standard().setInteger(PrintRenderPool::cacheGBKey, 1);
  // The cap is 2^30 bytes and the file is made 1000 bytes smaller than that, so too little room is
  // left for another stream. The stream belongs to a job still in the queue, so the sweep can't
  // delete it to make room.
  fs::resize_file(cache() / ("job-" + std::to_string(skipped) + ".prn"), (std::uintmax_t{1} << 30) - 1000);
  const auto full = queueJob("Full");
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_EQ(state(full), "skipped");
  // The three escaped bytes are the UTF-8 form of a long dash. The figure in the message is the
  // limit set above.
  EXPECT_EQ(row(full).renderError, "render cache full (1 GB cap) \xE2\x80\x94 prints the normal way");
  // The job never got as far as the pipeline, so no work was spent on a stream that couldn't be
  // kept.
  EXPECT_EQ(std::count(started_.begin(), started_.end(), full), 0);
}

TEST_F(PrintRenderPoolTest, LargeSheetsRenderAloneInQueueOrder) {
  platform::UserDefaults::standard().setInteger(PrintRenderPool::maxParallelKey, 4);
  // Points divided by 72 give inches: 17 x 17.65 here, and 34 x 35.29 for the next sheet.
  const auto small = queueJob("Small", 1224, 1271);  // ~300 square inches
  const auto large = queueJob("Large", 2448, 2541);  // ~1200 square inches
  const auto after = queueJob("After", 612, 792);
  PrintRenderPool pool(services_);
  pool.kick();
  pool.waitUntilIdle();
  // Letter is only 93.5 square inches, so After could have run beside Small. It must not slip past
  // Large, or a stream of little jobs could hold a big one back for ever.
  EXPECT_EQ(started_, (std::vector<std::int64_t>{small, large, after}));
  for (auto id : {small, large, after}) EXPECT_EQ(state(id), "rendered");

  for (int i = 0; i < 6; ++i) queueJob("Many " + std::to_string(i));
  // The pool is idle, so the count can start again without the mutex, and only the six new jobs
  // matter.
  peak_ = 0;
  platform::UserDefaults::standard().setInteger(PrintRenderPool::maxParallelKey, 2);
  pool.kick();
  pool.waitUntilIdle();
  // Exactly 2 says two things: the limit was kept, and the jobs really ran side by side. It also
  // shows that the pool picks up the setting changed after it was built.
  EXPECT_EQ(peak_, 2);
}

TEST_F(PrintRenderPoolTest, PurgeAndDiscardDeleteOnlyThePoolsOwnFiles) {
  const auto live = queueJob("Live");
  const auto done = queueJob("Done");
  const auto foreign = queueJob("Foreign");
  PrintRenderPool pool(services_);
  pool.kick();
  pool.waitUntilIdle();
  // A finished job no longer needs its stream, so its file is free to go at the next kick.
  jobs().markDone(done);
  // A shared store names a file of somebody else's.
  const fs::path precious = testsupport::temporaryHome() / "precious.tif";
  platform::writeFileAtomically(precious, "keep me");
  // Written straight into the table to get a path that the pool itself would not choose, outside
  // its cache folder.
  database()->run("UPDATE jobs SET render_stream_path = ? WHERE id = ?", {precious.string(), foreign});
  platform::writeFileAtomically(cache() / "stray.prn", "x");
  fs::create_directories(cache() / "tmp/old-run");

  // No new job was queued; the kick is here for the clearing up that goes with it.
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_TRUE(fs::exists(cache() / ("job-" + std::to_string(live) + ".prn")));
  EXPECT_FALSE(fs::exists(cache() / ("job-" + std::to_string(done) + ".prn")));
  EXPECT_FALSE(fs::exists(cache() / "stray.prn"));
  EXPECT_TRUE(fs::exists(cache() / "tmp"));
  // A path in a row is not proof of ownership: a file outside the cache folder stays, whatever the
  // row says.
  EXPECT_TRUE(fs::exists(precious));
  EXPECT_FALSE(state(done));

  // State and path are both set again, because the kick before may have changed the row and
  // discardStream should meet a rendered job.
  database()->run("UPDATE jobs SET render_state = 'rendered', render_stream_path = ? WHERE id = ?",
                  {precious.string(), foreign});
  pool.discardStream(foreign);
  pool.discardStream(live);
  // The files and rows are looked at only once the pool is idle, as the discards need not be
  // finished when the calls return.
  pool.waitUntilIdle();
  EXPECT_TRUE(fs::exists(precious));
  // The row is cleared even though the file it named was left alone.
  EXPECT_FALSE(state(foreign));
  EXPECT_FALSE(fs::exists(cache() / ("job-" + std::to_string(live) + ".prn")));
  EXPECT_FALSE(state(live));

  // The batch queue off: a kick does nothing at all.
  batchQueue_ = false;
  platform::writeFileAtomically(cache() / "stray.prn", "x");
  // The count from the earlier passes is kept, so that one more report after the kick would show.
  const int before = changes_.load();
  pool.kick();
  pool.waitUntilIdle();
  EXPECT_TRUE(fs::exists(cache() / "stray.prn"));
  EXPECT_EQ(changes_.load(), before);
  expectSoundFile();
}

}  // namespace
