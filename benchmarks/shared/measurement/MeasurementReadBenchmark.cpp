// Reading big measurement files: decoding, line splitting and the readers.

#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/ReplicateGrouping.hpp"

#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The readers print trace lines and log; keep both out of the benchmark.
class QuietStandardOutput {
 public:
  // Standard output is redirected at the descriptor level, which catches printf and std::cout
  // alike. The flush comes before dup2 so that text already buffered still reaches the real
  // output. Closing null afterwards is harmless, as descriptor 1 is then its own reference to
  // /dev/null.
  QuietStandardOutput() {
    platform::SystemLog::captureForTesting([](const platform::LogRecord&) {});
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  // Flushes first, so text buffered during the run goes to /dev/null; restoring descriptor 1
  // before the flush would let it out.
  ~QuietStandardOutput() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    platform::SystemLog::captureForTesting({});
  }

 private:
  // A duplicate of the original standard output, owned from constructor to destructor.
  int saved_;
};

// `passes` passes over a 256-step wedge, with device values and patch names.
std::string ti3Text(int passes) {
  // The declared count matches the rows written below: 2 passes give 512.
  std::string text = "CTI3\n\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\n"
                     "END_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(passes * 256) + "\nBEGIN_DATA\n";
  for (int p = 0; p < passes; ++p)
    for (int s = 0; s < 256; ++s) {
      // Scales steps 0 to 255 onto device values 0 to 100; step 51 gives 20.
      const double device = s * 100.0 / 255.0;
      // Sample numbers run on across passes while the letter names the pass: pass 1, step 0 is
      // sample 257 at "B1". The letter wraps after 26 passes. L falls by 0.37 a step and rises by
      // 0.01 a pass, so repeats of a step are close but not equal.
      text += std::to_string(p * 256 + s + 1) + " \"" + static_cast<char>('A' + p % 26) + std::to_string(s + 1) + "\" " +
              std::to_string(device) + " " + std::to_string(device) + " " + std::to_string(device) + " " +
              std::to_string(100.0 - s * 0.37 + p * 0.01) + " 0.12 -0.34\n";
    }
  return text + "END_DATA\n";
}

// The same readings as tab-separated CGATS without device values.
std::string cgatsText(int passes) {
  std::string text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" +
                     std::to_string(passes * 256) + "\nBEGIN_DATA\n";
  // With 40 passes the letters A to N come round twice, so those sample names occur in two passes.
  for (int p = 0; p < passes; ++p)
    for (int s = 0; s < 256; ++s)
      text += std::string(1, static_cast<char>('A' + p % 26)) + std::to_string(s + 1) + "\t" +
              std::to_string(100.0 - s * 0.37 + p * 0.01) + "\t0.12\t-0.34\n";
  return text + "END_DATA\n";
}

void BM_ArgyllRead(benchmark::State& state) {
  const std::string text = ti3Text(static_cast<int>(state.range(0)));
  // Lives until the function returns, which puts standard output back before the library reports
  // this case.
  QuietStandardOutput quiet;
  for (auto _ : state) {
    // Each round needs a fresh reader because processMeasurements leaves its results in the
    // object. Decoding and line splitting are part of the timed work.
    shared::ArgyllCIELab reader(platform::splitLines(platform::decodeTextFile(platform::asBytes(text))),
                                shared::MeasurementDataUsage::Correction);
    reader.processMeasurements();
    benchmark::DoNotOptimize(reader.averagedMeasurements.data());
  }
  // size() is unsigned and makes the product unsigned, hence the cast back to the signed type that
  // SetBytesProcessed takes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["readings"] = static_cast<double>(state.range(0) * 256);
}
BENCHMARK(BM_ArgyllRead)->Arg(2)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_CgatsReadWithReplicateGrouping(benchmark::State& state) {
  const std::string text = cgatsText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    shared::CgatsCIELab reader(platform::splitLines(platform::decodeTextFile(platform::asBytes(text))),
                               shared::MeasurementDataUsage::Correction);
    reader.processMeasurements();
    benchmark::DoNotOptimize(reader.averagedMeasurements.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["readings"] = static_cast<double>(state.range(0) * 256);
}
BENCHMARK(BM_CgatsReadWithReplicateGrouping)->Arg(2)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

// 100 readings of a CGATS block cut before its END_DATA, whose NUMBER_OF_SETS
// claims the argument: a claim of billions costs what a claim of 101 does.
void BM_CgatsCutBlockByClaimedCount(benchmark::State& state) {
  std::string text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" +
                     std::to_string(state.range(0)) + "\nBEGIN_DATA\n";
  // L runs from 95 down to 15.8 at i = 99, so all the values stay within 0 to 100.
  for (int i = 0; i < 100; ++i) text += std::to_string(i + 1) + "\t" + std::to_string(95 - 0.8 * i) + "\t0\t0\n";
  for (auto _ : state) {
    shared::CgatsCIELab reader(platform::splitLines(platform::decodeTextFile(platform::asBytes(text))),
                               shared::MeasurementDataUsage::Correction);
    reader.processMeasurements();
    benchmark::DoNotOptimize(reader.unreadableReason);
  }
}
// 101 is the smallest claim above the 100 rows present. 4000000000 is beyond a signed 32-bit
// integer, whose largest value is 2147483647, so it also exercises a count that needs a wider
// type.
BENCHMARK(BM_CgatsCutBlockByClaimedCount)->Arg(101)->Arg(10000000)->Arg(4000000000)->Unit(benchmark::kMicrosecond);

}  // namespace
