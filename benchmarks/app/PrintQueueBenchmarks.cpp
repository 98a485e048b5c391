// The history window searches on the main thread, so a search over a large
// history (10k jobs, 3 images each), decoding included, has to stay under
// 100 ms; export and re-import of 1k jobs with thumbnails and tickets, and
// the content hash of a 1 GB file in 1 MiB reads.
#include "VelinorApp/PrintQueue/FileHasher.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Files.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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
