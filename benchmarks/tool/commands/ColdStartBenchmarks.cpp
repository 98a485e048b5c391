// Cold start to exit of the real executable, as the plug-in starts it for
// every step. The commands that read no image are measured against a floor: a
// bare process that opens the same ledger with SQLite (`sqlite3 LEDGER
// 'select 1'`), started alternately with the tool in the same run, so load on
// the machine weighs on both. Reported: the tool's time per start (the
// benchmark's time), the floor's, and their ratio.
#include "main/charts/StepWedgeChart.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Numbers.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Starts real processes with posix_spawn and times them from just before the spawn until waitpid
// returns. Each benchmark owns a Sandbox, whose temporary home and ledger keep the runs off the
// user's own data and vanish when the benchmark function returns. Setup commands run before the
// timed loop and must succeed, or the benchmark is skipped with an error. The loop hands its own
// measurement to SetIterationTime, which is why the registrations ask for UseManualTime.
extern char** environ;

namespace {

// Looks through the PATH folders in order and returns the first candidate that access() reports as
// executable, or nothing.
std::optional<std::filesystem::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    // Without a further colon, find gives npos and min turns it into the text's length, so the
    // last folder is cut correctly. For "/a:/b" the cuts are 0 to 2 and 3 to 5; start then becomes
    // 6, past the length of 5, and the loop ends.
    const auto end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A throwaway home for the started processes. The folder lives exactly as long as the object, so
// it has to outlive every run that uses its paths.
struct Sandbox {
  std::filesystem::path home = platform::makePrivateTemporaryDirectory("sorvane-bench");
  // Built from home, so it must stay declared after it: members are initialised in declaration
  // order.
  std::filesystem::path ledger = home / "ledger.sqlite";
  std::vector<std::string> environment;

  Sandbox() {
    for (char** entry = environ; *entry; ++entry) {
      const std::string text(*entry);
      // The inherited values are left out because replacements are appended below; keeping both
      // would give the child two entries for one name.
      if (!text.starts_with("HOME=") && !text.starts_with("XDG_DATA_HOME=")) environment.push_back(text);
    }
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
  }
  ~Sandbox() {
    std::error_code ignored;
    // The error_code form reports a failed removal instead of throwing, since an exception leaving
    // a destructor would end the process.
    std::filesystem::remove_all(home, ignored);
  }

  // Start to exit of one run, its output thrown away; nothing when it could
  // not start or did not exit with 0.
  std::optional<double> secondsFor(const std::filesystem::path& program, const std::vector<std::string>& arguments) const {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These hold pointers into words and variables, so neither of those may be resized once the
    // pointers are taken. Both arrays need the closing null pointer that posix_spawn looks for.
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A copy, because envp needs writable char pointers and this method is const.
    std::vector<std::string> variables = environment;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened on /dev/null in the child only; the benchmark's own output is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts after the argument lists and file actions are ready, so their cost isn't
    // counted.
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A non-zero result means no child was made, so there is nothing to wait for.
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // A child ended by a signal fails the first test; its exit status is only meaningful once
    // WIFEXITED holds.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return took.count();
  }

  bool tool(const std::vector<std::string>& arguments) const {
    return secondsFor(SORVANE_LR_PATH, arguments).has_value();
  }
};

// The tool's command against the SQLite floor, alternating one start of each.
void againstTheFloor(benchmark::State& state, std::vector<std::string> arguments, bool recordCondition) {
  Sandbox sandbox;
  const auto sqlite = onPath("sqlite3");
  if (!sqlite) {
    state.SkipWithError("sqlite3 is not installed");
    return;
  }
  // Setup runs on the same ledger as the timed commands. The second command is started only when
  // recordCondition is set and the first one succeeded.
  if (!sandbox.tool({"preflight", "--plugin", "--ledger", sandbox.ledger.string()}) ||
      (recordCondition && !sandbox.tool({"condition", "--name", "Bench", "--ledger", sandbox.ledger.string()}))) {
    state.SkipWithError("could not set up the ledger");
    return;
  }
  // The benchmarks are registered before any sandbox exists, so their arguments carry the word
  // LEDGER and the real path is put in here.
  for (auto& word : arguments) {
    if (word == "LEDGER") word = sandbox.ledger.string();
  }
  const std::vector<std::string> floorWords{sandbox.ledger.string(), "select 1"};
  double floorSeconds = 0, toolSeconds = 0;
  for (auto _ : state) {
    const auto floor = sandbox.secondsFor(*sqlite, floorWords);
    const auto tool = sandbox.secondsFor(SORVANE_LR_PATH, arguments);
    // Both runs have to succeed for the pair to count, so the two sums always cover the same
    // number of starts. SkipWithError doesn't leave the loop by itself, hence the break.
    if (!floor || !tool) {
      state.SkipWithError("a run failed");
      break;
    }
    floorSeconds += *floor;
    toolSeconds += *tool;
    // Only the tool's time becomes the benchmark's time; the floor shows up in the counters alone.
    state.SetIterationTime(*tool);
  }
  const auto runs = static_cast<double>(state.iterations());
  // Keeps the divisions below away from zero. With 10 runs, 0.04 s of floor and 0.06 s of tool in
  // total, the counters read 4 ms, 6 ms and a ratio of 1.5.
  if (runs == 0 || floorSeconds <= 0) return;
  state.counters["floor_ms"] = 1000 * floorSeconds / runs;
  state.counters["tool_ms"] = 1000 * toolSeconds / runs;
  state.counters["ratio"] = toolSeconds / floorSeconds;
}

BENCHMARK_CAPTURE(againstTheFloor, help, {"help"}, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(againstTheFloor, preflightPlugin, {"preflight", "--plugin", "--ledger", "LEDGER"}, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(againstTheFloor, history, {"history", "1GPXKFPG", "--ledger", "LEDGER"}, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Setup has already run this very command once, so every timed start repeats a name the ledger was
// given before.
BENCHMARK_CAPTURE(againstTheFloor, condition, {"condition", "--name", "Bench", "--ledger", "LEDGER"}, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The image command loads the image module on top: shown for scale, it has
// no floor to meet.
void readRamp(benchmark::State& state) {
  Sandbox sandbox;
  const auto folder = sandbox.home / "probe";
  // Probe runs once, untimed, and has to leave the ramp file in this folder for the timed reads.
  if (!sandbox.tool({"probe", folder.string()})) {
    state.SkipWithError("probe failed");
    return;
  }
  const auto ramp = (folder / "probe-ramp-256.tif").string();
  for (auto _ : state) {
    const auto seconds = sandbox.secondsFor(SORVANE_LR_PATH, {"read-ramp", ramp});
    if (!seconds) {
      state.SkipWithError("read-ramp failed");
      break;
    }
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(readRamp)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times the measure command on a made-up CTI3 sheet with one reading per calibration patch. The
// sheet is written once, and every timed run takes it to the same ledger.
void measure169Patches(benchmark::State& state) {
  Sandbox sandbox;
  const auto ledger = sandbox.ledger.string();
  // The order matters: the condition is recorded first, then the chart command works on the same
  // ledger. If the first fails, the second isn't started.
  if (!sandbox.tool({"condition", "--name", "Bench", "--ledger", ledger}) ||
      !sandbox.tool({"chart", "1GPXKFPG", "--out", (sandbox.home / "chart").string(), "--ledger", ledger})) {
    state.SkipWithError("could not set up the ledger");
    return;
  }
  const auto calibration = tool::StepWedgeChart::calibration("Bench");
  std::string text = "CTI3\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
                     "NUMBER_OF_SETS " + std::to_string(calibration.patches.size()) + "\nBEGIN_DATA\n";
  for (const auto& patch : calibration.patches) {
    // Sample ids count from 1 while patch ids are shifted by one. Lightness rises from 3 at dv8 0
    // to 98 at 255, with 128 giving about 36.79; a and b stay 0.
    text += platform::formatC("%d %.4f 0 0\n", static_cast<int>(patch.id + 1), 3 + 95 * std::pow(patch.dv8 / 255.0, 1.5));
  }
  text += "END_DATA\n";
  const auto file = sandbox.home / "sheet.ti3";
  platform::writeFileAtomically(file, text);
  for (auto _ : state) {
    const auto seconds = sandbox.secondsFor(SORVANE_LR_PATH, {"measure", "1", file.string(), "--plugin", "--ledger", ledger});
    if (!seconds) {
      state.SkipWithError("measure failed");
      break;
    }
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(measure169Patches)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
