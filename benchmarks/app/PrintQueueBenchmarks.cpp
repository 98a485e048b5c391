// The history window shows its first screen from the main thread, so what
// it reads for it over a large history (10k jobs, 3 images each) has to stay
// under 100 ms; the whole search (which the export uses too) beside the bare
// SQLite statement; export and re-import of 1k jobs with thumbnails and
// tickets, and the content hash of a 1 GB file in 1 MiB reads.
#include "VelinorApp/PrintQueue/FileHasher.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Files.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class BenchmarkFolder {
 public:
  BenchmarkFolder() {
    char pattern[] = "/tmp/velinor-printqueue-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  ~BenchmarkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void fill(app::PrintJobStore& jobs, int count, std::size_t thumbnailBytes) {
  const std::vector<std::uint8_t> thumbnail(thumbnailBytes, 0x5A);
  const std::vector<std::uint8_t> ticket(2048, '{');
  jobs.database()->transaction([&] {
    for (int i = 0; i < count; ++i) {
      app::PrintJobRecord job;
      job.createdAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + i));
      job.sourceApp = "Velinor";
      job.jobName = "Job " + std::to_string(i);
      job.clientName = "Client " + std::to_string(i % 50);
      job.paperSize = "Letter (612x792 pt)";
      job.mediaName = "Premium Luster";
      job.vendorBlob = ticket;
      if (thumbnailBytes > 0) job.sheetThumbnail = thumbnail;
      std::vector<app::PrintJobImage> images(3);
      for (int k = 0; k < 3; ++k) {
        images[k].filePath = "/photos/" + std::to_string(i) + "/IMG_" + std::to_string(k) + ".tif";
        images[k].contentHash = std::string(64, 'a');
        if (thumbnailBytes > 0) images[k].thumbnail = thumbnail;
      }
      jobs.insertRows(job, images);
    }
  });
}

// The window's first screen, as the history window loads it.
void firstScreen(app::PrintHistoryModel& model) { model.reloadFirstScreen(false, 100); }

void BM_SearchJobs(benchmark::State& state) {
  BenchmarkFolder folder;
  app::SorvaneStore store;
  store.configure("Velinor", folder.root() / "store.sqlite");
  app::PrintJobStore jobs(store.requireDatabase());
  fill(jobs, 10'000, 0);
  const std::optional<std::string> term =
      state.range(0) == 0 ? std::nullopt : std::optional<std::string>("IMG_2");
  std::size_t found = 0;
  for (auto _ : state) {
    found = jobs.searchJobs(term).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["jobs"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchJobs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor for BM_SearchJobs: the store's statement on the same file
// through SQLite alone, every column of every row read and nothing decoded.
void BM_SearchJobsBareSQLite(benchmark::State& state) {
  BenchmarkFolder folder;
  const auto file = folder.root() / "store.sqlite";
  {
    app::SorvaneStore store;
    store.configure("Velinor", file);
    app::PrintJobStore jobs(store.requireDatabase());
    fill(jobs, 10'000, 0);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the store");
    return;
  }
  const bool matching = state.range(0) != 0;
  const std::string sql = app::PrintJobStore::searchSQL(matching);
  std::size_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (matching)
      for (int p = 1, n = sqlite3_bind_parameter_count(statement); p <= n; ++p)
        sqlite3_bind_text(statement, p, "%IMG_2%", -1, SQLITE_STATIC);
    rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ++rows;
      for (int c = 0, n = sqlite3_column_count(statement); c < n; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_BLOB) benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
        else benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
      }
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_close(db);
  state.counters["jobs"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchJobsBareSQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The history window's search terms: none; one that every job matches, so
// the first 100 rows read fill the first screen; one that 11 of the 10,000
// jobs match and one that none matches, both read through the whole history.
const char* const historySearches[] = {nullptr, "IMG_2", "Job 123", "no such job"};

// What the history window reads before its first screen shows: the list as
// the window loads it and every column's text of the rows a tall window
// shows (the detail pane has no selection yet).
void BM_HistoryWindowFirstScreen(benchmark::State& state) {
  BenchmarkFolder folder;
  app::SorvaneStore store;
  store.configure("Velinor", folder.root() / "store.sqlite");
  {
    app::PrintJobStore jobs(store.requireDatabase());
    fill(jobs, 10'000, 0);
  }
  platform::UserDefaults defaults(folder.root() / "defaults.json");
  app::PrintHistoryModel model([&] { return store.requireDatabase(); }, false, {}, defaults);
  if (const char* term = historySearches[state.range(0)]) {
    model.setSearchText(term);
    state.SetLabel(term);
  }
  const char* const keys[] = {"date", "job", "client", "email", "paper", "images", "status"};
  std::size_t characters = 0;
  for (auto _ : state) {
    firstScreen(model);
    characters = 0;
    const auto& jobs = model.jobs();
    for (std::size_t row = 0; row < std::min<std::size_t>(jobs.size(), 100); ++row) {
      for (const char* key : keys) characters += app::PrintHistoryModel::jobText(jobs[row], key).size();
      characters += jobs[row].sheetThumbnail ? jobs[row].sheetThumbnail->size() : 0;
      if (const auto tip = model.labelTooltip(jobs[row].colorLabel)) characters += tip->size();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.counters["rows"] = static_cast<double>(model.jobs().size());
}
BENCHMARK(BM_HistoryWindowFirstScreen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ExportImport1k(benchmark::State& state) {
  BenchmarkFolder folder;
  app::SorvaneStore store;
  store.configure("Velinor", folder.root() / "store.sqlite");
  app::PrintJobStore jobs(store.requireDatabase());
  fill(jobs, 1000, 24 * 1024);
  std::size_t bytes = 0;
  int run = 0;
  for (auto _ : state) {
    const auto file = folder.root() / "History.sorvanehistory";
    platform::writeFileAtomically(file, jobs.exportArchive(std::nullopt, "Velinor").encoded());
    bytes = std::filesystem::file_size(file);
    app::SorvaneStore target;
    target.configure("Velinor", folder.root() / ("import-" + std::to_string(run++) + ".sqlite"));
    app::PrintJobStore imported(target.requireDatabase());
    const auto counts = imported.importArchive(app::PrintJobArchive::decode(platform::readFileText(file)));
    benchmark::DoNotOptimize(counts);
  }
  state.counters["archive MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["peak RSS MiB"] = peakRSSMiB();
}
BENCHMARK(BM_ExportImport1k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HashOneGigabyte(benchmark::State& state) {
  BenchmarkFolder folder;
  const auto file = folder.root() / "big.bin";
  {
    std::ofstream out(file, std::ios::binary);
    const std::vector<char> block(1 << 20, 'x');
    for (int i = 0; i < 1024; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const double before = peakRSSMiB();
  for (auto _ : state) benchmark::DoNotOptimize(app::FileHasher::hexDigest(file));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1LL << 30));
  state.counters["peak RSS growth MiB"] = peakRSSMiB() - before;
}
BENCHMARK(BM_HashOneGigabyte)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
