#pragma once
// What the targets share: a private home for everything a reader writes or
// looks up, input written to a file for readers that take a path, and a
// failed promise reported before the abort that libFuzzer turns into a crash.
#include "platform/core/Presenters.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// HOME, the XDG folders, TMPDIR and the colour-profile folders point into a
// fresh temporary folder, removed at exit; the system log and standard
// output are silenced. Every target starts with it unless it defines an
// LLVMFuzzerInitialize of its own.
void isolate();
// The private folder made by isolate().
const std::filesystem::path& home();

// Writes the bytes to home()/name, replacing what was there.
std::filesystem::path writeInput(const std::filesystem::path& name, std::span<const std::uint8_t> bytes);

[[noreturn]] void fail(std::string_view promise);
inline void expect(bool kept, std::string_view promise) {
  if (!kept) fail(promise);
}

// Every alert answered with its first button, kept for the target to look at.
class RecordingAlerts : public platform::AlertPresenter {
 public:
  platform::AlertResponse runModal(const platform::AlertRequest& request) override;
  std::vector<platform::AlertRequest> shown;
};

}  // namespace fuzz
