#include "fuzz/FuzzSupport.hpp"

#include "platform/core/SystemLog.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzz {

namespace {

std::filesystem::path& homeFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

void isolate() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velinor-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) fail("a temporary folder can be made");
  homeFolder() = pattern;
  // libFuzzer ends a timed run through exit(); a crash keeps the folder.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(homeFolder(), ignored);
  });
  const auto set = [](const char* name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  };
  set("HOME", homeFolder());
  set("XDG_DATA_HOME", homeFolder() / "data");
  set("XDG_CONFIG_HOME", homeFolder() / "config");
  set("XDG_CACHE_HOME", homeFolder() / "cache");
  set("TMPDIR", homeFolder() / "tmp");
  set("VELINOR_ICC_SYSTEM_DIR", homeFolder() / "icc-system");
  set("VELINOR_ICC_LOCAL_DIR", homeFolder() / "icc-local");
  set("VELINOR_ICC_USER_DIR", homeFolder() / "icc-user");
  platform::SystemLog::captureForTesting([](const platform::LogRecord&) {});
  // The readers' trace lines are not what is looked at here.
  if (!std::freopen("/dev/null", "w", stdout)) fail("standard output can be silenced");
}

const std::filesystem::path& home() { return homeFolder(); }

std::filesystem::path writeInput(const std::filesystem::path& name, std::span<const std::uint8_t> bytes) {
  const std::filesystem::path file = homeFolder() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("the input can be written to a file");
  return file;
}

void fail(std::string_view promise) {
  std::fprintf(stderr, "fuzz: broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

platform::AlertResponse RecordingAlerts::runModal(const platform::AlertRequest& request) {
  shown.push_back(request);
  return {};
}

}  // namespace fuzz

// The targets start in their private home. Weak, so a target that needs a
// start of its own defines LLVMFuzzerInitialize and replaces this one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
  fuzz::isolate();
  return 0;
}
