// The profile library's reload reads every listed file on the main thread and
// decodes what changed, so it has to stay well under 100 ms for a full
// library, and so has the first load, which decodes every file; the
// shared store opens at every launch, migrations included, under 50 ms.
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "VelinorApp/ProfileLibrary/ProfileLibraryCatalog.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A private home for the run, so nothing touches the user's library.
class BenchmarkHome {
 public:
  BenchmarkHome() {
    char pattern[] = "/tmp/velinor-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~BenchmarkHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

std::vector<double> ramp(double top) {
  std::vector<double> values(256);
  for (int i = 0; i < 256; ++i) values[i] = top * i / 255.0;
  return values;
}

// The chrome profile "Toner I.sch", its K curve rising to `top`.
void writeChromeProfile(int i, double top = 40000) {
  const std::string n = std::to_string(i);
  shared::SorvaneChromeProfile profile;
  profile.profileName = "Profile" + n;
  profile.printer = "Printer " + std::to_string(i % 5);
  profile.kind = i % 2 ? shared::SorvaneChromeProfile::Kind::quad : shared::SorvaneChromeProfile::Kind::correction;
  profile.quadCurves = std::vector<std::vector<double>>{ramp(top), ramp(20000), ramp(9000)};
  profile.inkList = std::vector<std::string>{"# K Curve", "# LK Curve", "# LLK Curve"};
  profile.correctionCurve = ramp(100);
  for (int s = 0; s < 21; ++s) profile.softProofLab.push_back({96.0 - s * 4, 0, 1});
  shared::SorvaneChromeProfileLibrary::write(
      profile, *shared::SorvaneChromeProfileLibrary::profilesFolder() / ("Toner " + n + ".sch"));
}

void writeLibrary(int perKind) {
  const auto folder = *shared::SorvaneChromeProfileLibrary::profilesFolder();
  for (int i = 0; i < perKind; ++i) {
    const std::string n = std::to_string(i);
    writeChromeProfile(i);

    shared::SDNProcessFile sdn;
    sdn.correctionCurveType = "negative";
    sdn.correctionCurveArray = ramp(100);
    sdn.manualCurve = ramp(100);
    for (int s = 0; s < 21; ++s) sdn.originalMeasurements.push_back({96.0 - s * 4, 0, 1});
    sdn.targetCIELab = sdn.originalMeasurements;
    platform::writeFileAtomically(folder / ("Process " + n + ".sdn"), sdn.encode());

    app::VLNInkComponent component;
    component.inkList = {"K", "LK", "LLK", "C", "M", "Y", "LC"};
    for (int c = 0; c < 7; ++c) component.quad.push_back(ramp(65535.0 / (c + 1)));
    for (int s = 0; s < 21; ++s) component.lab.push_back({96.0 - s * 4, 0, 1});
    platform::writeFileAtomically(folder / ("Component " + n + ".vlnc"), component.toJSON().dump());

    platform::writeFileAtomically(folder / ("Toning " + n + ".vln"), std::string("{\"inkComponents\": []}"));
  }
}

// A reload with no file changed since the last: every entry comes from the
// cache of unchanged files, each file only looked at.
void BM_ProfileLibraryReload500CacheHit(benchmark::State& state) {
  const BenchmarkHome home;
  writeLibrary(125);
  app::ProfileLibraryCatalog catalog;
  catalog.reload();
  for (auto _ : state) {
    catalog.reload();
    benchmark::DoNotOptimize(catalog.rows().size());
  }
  state.counters["rows"] = static_cast<double>(catalog.rows().size());
}
// The files are decoded on the worker pool: the process's CPU time counts them.
BENCHMARK(BM_ProfileLibraryReload500CacheHit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A reload after one of the 500 files was saved again with other curves, as
// after an edit in another window: that file is decoded, the rest come from
// the cache.
void BM_ProfileLibraryReload500OneChanged(benchmark::State& state) {
  const BenchmarkHome home;
  writeLibrary(125);
  app::ProfileLibraryCatalog catalog;
  catalog.reload();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writeChromeProfile(7, ++round % 2 ? 38000 : 40000);
    state.ResumeTiming();
    catalog.reload();
    benchmark::DoNotOptimize(catalog.rows().size());
  }
  state.counters["rows"] = static_cast<double>(catalog.rows().size());
}
BENCHMARK(BM_ProfileLibraryReload500OneChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The first load of a window's catalog, which decodes every file.
void BM_ProfileLibraryFirstLoad500(benchmark::State& state) {
  const BenchmarkHome home;
  writeLibrary(125);
  std::size_t rows = 0;
  for (auto _ : state) {
    app::ProfileLibraryCatalog catalog;
    catalog.reload();
    rows = catalog.rows().size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProfileLibraryFirstLoad500)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SharedStoreOpenFresh(benchmark::State& state) {
  const BenchmarkHome home;
  int run = 0;
  for (auto _ : state) {
    const auto file = home.root() / ("store-" + std::to_string(run++) + ".sqlite");
    app::SorvaneStore store;
    store.configure("Velinor", file);
    benchmark::DoNotOptimize(store.database());
  }
}
BENCHMARK(BM_SharedStoreOpenFresh)->Unit(benchmark::kMillisecond);

}  // namespace
