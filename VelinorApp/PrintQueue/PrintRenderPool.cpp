/*
 * Renders queued print jobs into printer streams ahead of time, keeps them in a cache folder and
 * records their progress in the job store. A kick goes to the serial scheduler, which purges stale
 * rows and files and then starts as many renders as the limits admit. A render runs on the
 * concurrent queue and, when done, posts back to the scheduler to free its slot and begin another
 * pass. The in-flight map and the set of tried jobs are used on the scheduler alone, so they need
 * no lock. disposition answers the worker from the job record and the services.
 */
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"

#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/DispatchGroup.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/UserDefaults.hpp"

#include <cups/cups.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace fs = std::filesystem;

namespace app {
namespace {

std::string jobTitle(const PrintJobRecord& job, std::int64_t id) {
  return job.jobName ? *job.jobName : "Job " + std::to_string(id);
}

void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The error_code form makes an unreadable path count as no file instead of throwing.
bool isFile(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

int bitsOf(const SheetDocument& document) { return document.layout.use16BitOutput ? 16 : 8; }

}  // namespace

std::optional<fs::path> PrintRenderPool::defaultCacheFolder() {
  fs::path caches;
  try {
    caches = platform::cachesDirectory();
  } catch (...) {
    return std::nullopt;
  }
  if (caches.empty()) return std::nullopt;
  return caches / "Velinor" / "PrintRenderCache";
}

// Must use the same "tmp" folder and prefix as render, or the folders that render leaves behind
// would not be matched.
int PrintRenderPool::removeAbandonedRunFolders(const fs::path& cacheFolder) {
  return platform::LockedTemporaryFolder::removeAbandoned(cacheFolder / "tmp", {runFolderPrefix});
}

// renderPDF stays empty here. Until setRenderPDF installs it, render treats the step as failed and
// marks the job skipped.
PrintRenderPool::Services PrintRenderPool::defaultServices() {
  Services services;
  services.database = [] { return SorvaneStore::shared().database(); };
  services.batchQueue = [] { return batchQueue(); };
  services.cacheFolder = []() -> std::optional<fs::path> {
    const auto folder = defaultCacheFolder();
    if (!folder) return std::nullopt;
    std::error_code ignored;
    // Creation errors are dropped and the path is returned all the same; a later write into it
    // then fails and is handled there.
    fs::create_directories(*folder, ignored);
    return folder;
  };
  services.target = [](const platform::PrintInfo& info) { return target(info); };
  services.renderKey = [](const Target& t, const platform::PrintInfo& info, int bits, PixelColorMode mode) {
    return renderKey(t, info, bits, mode);
  };
  services.pipeline = [](const fs::path& pdf, const fs::path& stream, const std::vector<std::string>& options,
                         const Target& t, std::int64_t id, const std::string& title, const fs::path& tmp) {
    return runPipeline(pdf, stream, options, t, id, title, tmp);
  };
  services.processorCount = [] { return std::thread::hardware_concurrency(); };
  services.didChange = [] {
    platform::mainQueue().async(
        [] { platform::NotificationCenter::defaultCenter().post(didChangeNotification); });
  };
  return services;
}

PrintRenderPool::PrintRenderPool(Services services)
    : services_(std::move(services)),
      scheduler_("SorvanePrint.renderPool.scheduler"),
      renders_("SorvanePrint.renderPool.render", platform::QoS::utility, platform::DispatchQueue::Kind::concurrent),
      inFlight_(std::make_shared<platform::DispatchGroup>()) {}

// Queued blocks hold a bare this, so the members must outlive the last of them.
PrintRenderPool::~PrintRenderPool() { waitUntilIdle(); }

PrintRenderPool& PrintRenderPool::shared() {
  // Allocated and not deleted, so the pool survives static destruction and its destructor does not
  // wait for renders at exit.
  static auto* pool = new PrintRenderPool();
  return *pool;
}

namespace {
std::atomic<bool> batchQueueFlag{false};
}

void PrintRenderPool::setBatchQueue(bool on) { batchQueueFlag = on; }
bool PrintRenderPool::batchQueue() { return batchQueueFlag; }

void PrintRenderPool::setRenderPDF(decltype(Services::renderPDF) renderPDF) {
  auto& pool = shared();
  pool.scheduler_.sync([&] { pool.services_.renderPDF = std::move(renderPDF); });
}

void PrintRenderPool::waitUntilIdle() {
  // One round is not enough, because a finished render may start the next. With a limit of 1 and
  // two jobs, the first round waits for job one, the check then finds job two in the map, and a
  // second round waits for that.
  for (;;) {
    // Lets kicks that are already queued start their renders, so the group wait below sees them.
    scheduler_.sync([] {});
    inFlight_->wait();
    if (scheduler_.sync([&] { return active_.empty(); })) return;
  }
}

// A missing setting counts as on; it takes a stored false to turn the pool off.
bool PrintRenderPool::isEnabled() const {
  auto& defaults = platform::UserDefaults::standard();
  return !defaults.object(enabledKey) || defaults.boolForKey(enabledKey);
}

// A positive stored value wins, cut to the int range. Otherwise half the processors are used, from
// 1 to 4: 3 give 1, 8 give 4, 16 give 4, and an unknown count of 0 gives 1.
int PrintRenderPool::maxParallel() const {
  const auto stored = platform::UserDefaults::standard().integerValue(maxParallelKey).value_or(0);
  if (stored > 0) return static_cast<int>(std::min<std::int64_t>(stored, std::numeric_limits<int>::max()));
  const unsigned n = services_.processorCount ? services_.processorCount() : 1;
  if (n > 9) return 4;
  if (n < 2) return 1;
  return static_cast<int>(n / 2);
}

std::int64_t PrintRenderPool::cacheLimitBytes() const {
  auto gigabytes = platform::UserDefaults::standard().integerValue(cacheGBKey).value_or(0);
  if (gigabytes < 1) gigabytes = 8;
  constexpr std::int64_t unit = std::int64_t{1} << 30;
  // Divides the maximum instead of multiplying first, as the product itself could overflow.
  // 8589934591 still fits; one more saturates.
  if (gigabytes > std::numeric_limits<std::int64_t>::max() / unit) return std::numeric_limits<std::int64_t>::max();
  return gigabytes * unit;
}

// A folder that cannot be listed counts as 0 bytes, so the cap then stops only a job whose own
// estimate is above it.
std::uint64_t PrintRenderPool::cacheSize(const fs::path& folder) {
  std::uint64_t total = 0;
  try {
    for (const auto& entry : platform::listDirectory(folder)) total += fileSize(entry);
  } catch (...) {
    return 0;
  }
  return total;
}

// The whole path is compared, not just the name. For job 7 the cache folder's job-7.prn and
// job-7.pdf pass, while job-8.prn or a job-7.prn in another folder gives none.
std::optional<fs::path> PrintRenderPool::ownedFile(const fs::path& cacheFolder, std::int64_t jobID,
                                                   const std::string& stored) {
  const fs::path path(stored);
  for (const char* extension : {".prn", ".pdf"})
    if (path == cacheFolder / ("job-" + std::to_string(jobID) + extension)) return path;
  return std::nullopt;
}

void PrintRenderPool::changed() {
  if (services_.didChange) services_.didChange();
}

void PrintRenderPool::kick() {
  if (!isEnabled() || !services_.batchQueue || !services_.batchQueue()) return;
  scheduler_.async([this] {
    cupsSetServer(nullptr);
    // Gives jobs that were tried and came to nothing another chance with this kick.
    triedSinceKick_.clear();
    // Comes before the pass, so that space held by finished jobs is free again when the new
    // renders measure the cache.
    purge();
    scheduleRenders();
  });
}

// Works in two steps: first the rows are settled and the streams worth keeping are collected, then
// whatever else lies in the folder is deleted.
void PrintRenderPool::purge() {
  auto database = services_.database();
  const auto folder = services_.cacheFolder();
  if (!database || !folder) return;
  PrintJobStore store(database);
  std::set<fs::path> kept;
  std::vector<PrintJobStore::RenderRow> rows;
  try {
    rows = store.renderRows();
  } catch (...) {
  }
  for (const auto& row : rows) {
    const bool live = row.status == "queued" || row.status == "printing";
    const auto owned = row.path ? ownedFile(*folder, row.id, *row.path) : std::nullopt;
    // A live job keeps its row if its stream is still there, if the driver refused it, or if it is
    // rendering in this pool. A "rendering" row without an entry in the map has no render behind
    // it here and is cleared, as is a skipped one.
    if (live && row.renderState) {
      if (*row.renderState == "rendered" && owned && isFile(*owned)) {
        kept.insert(*owned);
        continue;
      }
      if (*row.renderState == "failed") continue;
      if (*row.renderState == "rendering" && active_.count(row.id)) continue;
    }
    if (owned) removeQuietly(*owned);
    try {
      store.clearRenderState(row.id);
    } catch (...) {
    }
  }
  // A running render writes its PDF and stream before its row names a path, so both names are
  // spared by job id.
  std::set<fs::path> inFlight;
  for (const auto& [id, cost] : active_)
    for (const char* extension : {".prn", ".pdf"}) inFlight.insert(*folder / ("job-" + std::to_string(id) + extension));
  std::vector<fs::path> entries;
  try {
    entries = platform::listDirectory(*folder);
  } catch (...) {
  }
  for (const auto& entry : entries) {
    // "tmp" holds the folders of running pipelines; leftovers there are the business of
    // removeAbandonedRunFolders.
    if (entry.filename() == "tmp" || kept.count(entry) || inFlight.count(entry)) continue;
    std::error_code ignored;
    // Removes folders as well as files, so nothing that has to last may be put in the cache
    // folder.
    fs::remove_all(entry, ignored);
  }
}

// The cost is the paper area in square inches. A sheet above 1000 runs alone: 24 x 36 inches is
// 864 and shares the pool, 36 x 48 is 1728 and does not. An idle pool takes any job, so a huge
// sheet still gets its turn.
bool PrintRenderPool::admits(double cost) const {
  if (active_.empty()) return true;
  if (cost > 1000) return false;
  for (const auto& [id, other] : active_)
    if (other > 1000) return false;
  return static_cast<int>(active_.size()) < maxParallel();
}

void PrintRenderPool::scheduleRenders() {
  auto database = services_.database();
  if (!database) return;
  std::vector<PrintJobRecord> candidates;
  try {
    candidates = PrintJobStore(database).jobsAwaitingRender();
  } catch (...) {
    return;
  }
  for (const auto& job : candidates) {
    if (!job.id) continue;
    const std::int64_t id = *job.id;
    // A job tried since the last kick waits for the next one, so a job that
    // cannot render is not tried again and again.
    if (active_.count(id) || triedSinceKick_.count(id)) continue;
    // Jobs without usable print info or target are passed over without being marked as tried, so
    // the next pass looks at them again.
    const auto info = PrintJobCapture::printInfo(job);
    if (!info) continue;
    const auto target = services_.target(*info);
    if (!target) continue;
    // Paper sizes are in points, and 72 x 72 = 5184 points make a square inch: 612 x 792 gives
    // 93.5.
    const double cost = info->paperSize.width * info->paperSize.height / 5184.0;
    // Stops rather than trying the next job, so small sheets cannot keep overtaking a large one
    // that waits for the pool to empty.
    if (!admits(cost)) break;
    // Entered before the render is queued, so that no later pass can start the same job twice.
    active_[id] = cost;
    triedSinceKick_.insert(id);
    inFlight_->async(renders_, [this, job, id, info = *info, target = *target] {
      // libcups keeps its server per thread; pool threads are shared.
      cupsSetServer(nullptr);
      render(job, id, info, target);
      // Posted while the group still counts this render. Once the group is empty, waitUntilIdle
      // therefore finds this block already queued and sees what it starts.
      scheduler_.async([this, id] {
        cupsSetServer(nullptr);
        active_.erase(id);
        scheduleRenders();
      });
    });
  }
}

// A skipped job still prints: disposition answers notApplicable for this state, and the next purge
// clears it.
void PrintRenderPool::markSkipped(std::int64_t id, const std::string& reason) {
  if (auto database = services_.database()) try {
      PrintJobStore(database).setRenderState(std::string("skipped"), std::nullopt, std::nullopt, reason, id);
    } catch (...) {
    }
  sheetOutputLog().info("PrintRenderPool: job " + std::to_string(id) + " skipped \xE2\x80\x94 " + reason);
  changed();
}

// The checks up to the cache folder return with the row as it was. From the size check on, each
// path ends by recording rendered, failed or skipped.
void PrintRenderPool::render(const PrintJobRecord& job, std::int64_t id, const platform::PrintInfo& printInfo,
                             const Target& target) {
  auto database = services_.database();
  if (!database) return;
  PrintJobStore store(database);
  const std::string title = jobTitle(job, id);
  if (!PrintJobCapture::ticketMismatches(job, printInfo).empty()) return;
  std::vector<PrintJobImage> images;
  try {
    images = store.images(id);
  } catch (...) {
  }
  if (images.empty()) return;
  for (const auto& image : images)
    if (!isFile(image.filePath)) return;
  const auto document = PrintJobCapture::document(job, images, printInfo);
  if (!document) return;
  const std::string key = services_.renderKey(target, printInfo, bitsOf(*document), document->layout.pixelColorMode);
  // The stream on disk was made from the same inputs, so there is nothing to do.
  if (job.renderState == std::optional<std::string>("rendered") && job.renderKey == key && job.renderStreamPath &&
      isFile(*job.renderStreamPath))
    return;
  const auto folder = services_.cacheFolder();
  if (!folder) return;

  const double cost = printInfo.paperSize.width * printInfo.paperSize.height / 5184.0;
  // Estimated MiB of stream per square inch. A 93.5 square inch sheet counts as 233.75 MiB for
  // quadToneRIP and 112.2 MiB otherwise.
  const double perSquareInch = target.kind.kind == PrinterDriverKind::Kind::quadToneRIP ? 2.5 : 1.2;
  // A ticket can hold any paper size; the estimate stays a byte count.
  const double bytes = cost * perSquareInch * 1048576.0;
  // Converting a double that does not fit is undefined, so odd values become 0 and large ones stop
  // at 9.0e18, which leaves room for the addition below.
  const auto estimate = std::isfinite(bytes) && bytes > 0
                            ? static_cast<std::uint64_t>(std::min(bytes, 9.0e18))
                            : std::uint64_t{0};
  const auto limit = static_cast<std::uint64_t>(cacheLimitBytes());
  if (cacheSize(*folder) + estimate > limit) {
    const auto gigabytes = platform::UserDefaults::standard().integerValue(cacheGBKey).value_or(0);
    return markSkipped(id, "render cache full (" + std::to_string(gigabytes < 1 ? 8 : gigabytes) +
                               " GB cap) \xE2\x80\x94 prints the normal way");
  }
  try {
    // Recorded before the work starts, so a worker that asks meanwhile is told the job is
    // rendering.
    store.setRenderState(std::string("rendering"), std::nullopt, key, std::nullopt, id);
  } catch (...) {
  }
  changed();

  const fs::path pdf = *folder / ("job-" + std::to_string(id) + ".pdf");
  const fs::path stream = *folder / ("job-" + std::to_string(id) + ".prn");
  // A missing step, a false result and a true result without a file all count as a failed render.
  if (!services_.renderPDF || !services_.renderPDF(*document, printInfo, pdf) || !isFile(pdf)) {
    removeQuietly(pdf);
    return markSkipped(id, "sheet render failed \xE2\x80\x94 prints the normal way");
  }
  // A private temporary folder per run, removed afterwards; its lock keeps
  // a later launch's sweep off it while this run lasts.
  std::error_code ignored;
  fs::create_directories(*folder / "tmp", ignored);
  platform::LockedTemporaryFolder run;
  try {
    run = platform::LockedTemporaryFolder::makeIn(*folder / "tmp", runFolderPrefix + std::to_string(id) + "-");
  } catch (const std::exception&) {
  }
  // Without a folder of its own the run falls back to the shared "tmp".
  const fs::path temporary = run.empty() ? *folder / "tmp" : run.path();
  const auto outcome =
      services_.pipeline(pdf, stream, mediaOptions(printInfo), target, id, title, temporary);
  run.remove();
  removeQuietly(pdf);

  // A refusal is final for this job: the row keeps key and reason, and purge leaves it alone while
  // the job is live. Other messages end as skipped below. In both cases the partial stream goes.
  if (outcome.message && !outcome.fallback) {
    removeQuietly(stream);
    try {
      store.setRenderState(std::string("failed"), std::nullopt, key, *outcome.message, id);
    } catch (...) {
    }
    sheetOutputLog().error("PrintRenderPool: job " + std::to_string(id) + " \xE2\x80\x94 " + *outcome.message);
    return changed();
  }
  if (outcome.message) {
    removeQuietly(stream);
    return markSkipped(id, *outcome.message);
  }
  try {
    // Written after the pipeline has finished, because from here on disposition may hand out the
    // path.
    store.setRenderState(std::string("rendered"), stream.string(), key, std::nullopt, id);
  } catch (...) {
  }
  char size[64];
  std::snprintf(size, sizeof size, "%.0f MB", static_cast<double>(fileSize(stream)) / 1048576.0);
  sheetOutputLog().info("PrintRenderPool: job " + std::to_string(id) + " rendered \xE2\x80\x94 " + size + " for " +
                        target.queueID);
  changed();
}

// A disabled pool or a printer without a target gives notApplicable whatever the row says. The
// states rendering and failed are answered as stored; rendered must also prove that its key and
// file still match.
PrintRenderPool::Disposition PrintRenderPool::disposition(const PrintJobRecord& job,
                                                          const platform::PrintInfo& printInfo,
                                                          const SheetDocument& document) const {
  if (!isEnabled()) return {};
  const auto target = services_.target(printInfo);
  if (!target) return {};
  const std::string state = job.renderState.value_or("");
  if (state == "rendering") return Disposition::rendering();
  if (state == "failed") return Disposition::failed(job.renderError.value_or("the RIP refused the page"));
  if (state != "rendered") return {};
  const auto key = services_.renderKey(*target, printInfo, bitsOf(document), document.layout.pixelColorMode);
  if (job.renderKey == key && job.renderStreamPath && isFile(*job.renderStreamPath))
    return Disposition::ready(*job.renderStreamPath, target->queueID);
  // The stream is stale or gone, so the row is reset and the job prints the normal way. The file
  // stays until the next purge, which no longer finds a row to keep it for.
  if (job.id)
    if (auto database = services_.database()) try {
        PrintJobStore(database).clearRenderState(*job.id);
      } catch (...) {
      }
  return {};
}

// Runs on the scheduler so that it cannot overlap a purge or a pass.
void PrintRenderPool::discardStream(std::int64_t jobID) {
  scheduler_.async([this, jobID] {
    if (auto database = services_.database()) {
      PrintJobStore store(database);
      std::optional<PrintJobRecord> job;
      try {
        // The stored path has to be read before the row is cleared. If the job is no longer in the
        // store, its file is left to the next purge.
        job = store.job(jobID);
      } catch (...) {
      }
      const auto folder = services_.cacheFolder();
      if (job && job->renderStreamPath && folder)
        if (const auto owned = ownedFile(*folder, jobID, *job->renderStreamPath)) removeQuietly(*owned);
      try {
        store.clearRenderState(jobID);
      } catch (...) {
      }
    }
    changed();
  });
}

}  // namespace app
