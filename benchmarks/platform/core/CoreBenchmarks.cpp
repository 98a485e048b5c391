/*
 * Times hashing, atomic writes, text decoding, line splitting, a queue and zipping on generated
 * input. The file cases share one temporary folder that lives until the process exits, and the
 * text cases share one generator. Inputs are built before the timed loops, and the byte or item
 * totals set afterwards turn times into throughput.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/ZipArchive.hpp"

namespace {

// The function-local static makes the folder on the first call and removes it at process exit. The
// error_code overload keeps a failed removal from throwing out of the destructor.
std::filesystem::path scratch() {
  struct Scratch {
    std::filesystem::path folder = platform::makePrivateTemporaryDirectory("velinor-bench-");
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  static const Scratch scratch;
  return scratch.folder;
}

// Repeats a 44-byte line and cuts to the exact size, so the last line may be partial: 100 bytes
// give two whole lines and 12 bytes of a third. The lone \xE9 byte makes a text that contains it
// invalid as UTF-8.
std::string sampleText(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "0.000000 95.123456 -0.412345 1.234567 caf\xE9\r\n";
  text.resize(bytes);
  return text;
}

void BM_Sha256OfFile(benchmark::State& state) {
  const auto file = scratch() / "hash.bin";
  platform::writeFileAtomically(file, std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(platform::sha256HexOfFile(file));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sha256OfFile)->Arg(32 << 20);

void BM_WriteFileAtomically(benchmark::State& state) {
  const auto file = scratch() / "atomic.bin";
  const std::string data(static_cast<std::size_t>(state.range(0)), 'y');
  // Every round writes the same path, so rounds after the first replace an existing file.
  for (auto _ : state) platform::writeFileAtomically(file, data);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFileAtomically)->Arg(4 << 10)->Arg(1 << 20);

void BM_DecodeCurveFileText(benchmark::State& state) {
  const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::decodeCurveFileText(platform::asBytes(text)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeCurveFileText)->Arg(1 << 20);

void BM_SplitLines(benchmark::State& state) {
  const std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(platform::splitLines(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SplitLines)->Arg(1 << 20);

void BM_SerialQueueSyncFromOutside(benchmark::State& state) {
  platform::DispatchQueue queue("bench.sync");
  int counter = 0;
  for (auto _ : state) benchmark::DoNotOptimize(queue.sync([&] { return ++counter; }));
}
BENCHMARK(BM_SerialQueueSyncFromOutside);

void BM_SerialQueueAsyncThenDrain(benchmark::State& state) {
  platform::DispatchQueue queue("bench.async");
  for (auto _ : state) {
    int counter = 0;
    for (int i = 0; i < 1000; ++i) queue.async([&] { ++counter; });
    // The empty block queues behind the 1000 increments, so on a serial queue its return means
    // they have all run. Only then may counter be read and go out of scope, since the blocks hold
    // it by reference.
    queue.sync([] {});
    benchmark::DoNotOptimize(counter);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SerialQueueAsyncThenDrain);

void BM_ZipFolder(benchmark::State& state) {
  const auto folder = scratch() / "report";
  platform::createDirectories(folder);
  for (int i = 0; i < 5; ++i)
    platform::writeFileAtomically(folder / ("crash-" + std::to_string(i) + ".txt"), sampleText(256 << 10));
  // The archive goes beside the folder, not into it, so it is not among its own input.
  for (auto _ : state) platform::ZipArchive::zipFolder(folder, scratch() / "report.zip");
  // Counts input bytes, not archive bytes: 5 × 262144 = 1310720 a round.
  state.SetBytesProcessed(state.iterations() * 5 * (256 << 10));
}
BENCHMARK(BM_ZipFolder);

}  // namespace
