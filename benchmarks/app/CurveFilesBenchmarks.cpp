// The curve files' heavy paths: the largest ICC profiles and a 10-channel .quad.
#include "VelinorApp/CurveFiles/DNProcessICC.hpp"
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

// Lightness rises with the square of the step, from 16 at i = 0 to 95 at i = 255, and at i = 128
// is about 35.9. The reversed form starts at the light end, 95.
std::vector<shared::CIELab> ramp256(bool paperFirst) {
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    ramp.emplace_back(16 + 79 * t * t, 0.5 * t, 2 - t);
  }
  if (paperFirst) std::reverse(ramp.begin(), ramp.end());
  return ramp;
}

void GrayRampProfileGrid33(benchmark::State& state) {
  const auto ramp = ramp256(false);
  std::vector<double> curve(256);
  // A curve from 0 to 1 that bends above the diagonal: an input of 0.5 gives about 0.57.
  for (int i = 0; i < 256; ++i) curve[std::size_t(i)] = std::pow(i / 255.0, 0.8);
  for (auto _ : state)
    benchmark::DoNotOptimize(app::GrayRampICCBuilder_TRC_LABPCS::makeProfileData(ramp, "Bench", 33, curve));
}
BENCHMARK(GrayRampProfileGrid33)->Unit(benchmark::kMillisecond);

void DNProcessProfile256(benchmark::State& state) {
  // Reversed so that the data agrees with the paperFirst orientation passed below; the same ramp
  // serves as both measurement arguments.
  const auto ramp = ramp256(true);
  for (auto _ : state)
    benchmark::DoNotOptimize(app::DNProcessICC::makeProfileData(ramp, ramp, app::DNRampOrientation::paperFirst,
                                                                app::DNProcessPolarity::negativeWorking, "Bench", 2.2,
                                                                true));
}
BENCHMARK(DNProcessProfile256)->Unit(benchmark::kMillisecond);

void ReadParseWriteTenChannelQuad(benchmark::State& state) {
  const std::vector<std::string> codes{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"};
  // Each later piece starts with its own line break, so the text ends without one. After the
  // header come one remark and ten blocks of 257 lines.
  std::string text = app::QuadDataFile::headerLine(codes) + "\n# benchmark";
  for (const auto& code : codes) {
    text += "\n# " + code + " Curve";
    // Values climb in steps of 200 to 51000, which stays within 16 bits.
    for (int i = 0; i < 256; ++i) text += "\n" + std::to_string(i * 200);
  }
  // The process id in the name keeps two runs at the same time from writing and removing each
  // other's file.
  const auto file = std::filesystem::temp_directory_path() / ("velinor-bench-" + std::to_string(::getpid()) + ".quad");
  platform::writeFileAtomically(file, text);
  for (auto _ : state) {
    // Reading from disk is inside the loop, so the figure covers file access, parsing and the
    // writing back to text.
    const auto document = app::QuadDataFile::read(file);
    benchmark::DoNotOptimize(document->makeQuadText(*document->outputQuadCurveArray));
  }
  // Removed only after the loop, since every iteration reads the file again.
  std::filesystem::remove(file);
}
BENCHMARK(ReadParseWriteTenChannelQuad)->Unit(benchmark::kMicrosecond);

}  // namespace
