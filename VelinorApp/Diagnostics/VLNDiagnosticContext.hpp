#pragma once
// What the user is working on: the measurement file last opened with its raw
// lines, and the latest working data derived from it. Every change rewrites
// the whole snapshot, diagnostic-context.txt in the edition folder,
// atomically, so the file always describes the current state (even after a
// crash) and a plain copy never sees half of it. The problem report attaches
// the file; a crash report quotes it.
//
// All state lives on the context's serial queue. Each call below runs there
// itself (inline when the caller already holds the queue), so a setter
// returns only after the file has been rewritten. Missing folders and failed
// writes are not reported; the next change tries again.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "shared/measurement/CIELab.hpp"

namespace app {

class VLNDiagnosticContext {
 public:
  using Date = std::chrono::system_clock::time_point;

  // Where the facts of the snapshot come from; tests replace them.
  struct Environment {
    const platform::Clock* clock = &platform::Clock::system();
    int processID = 0;
    // Asked once, on first need; nothing when unknown.
    std::function<std::optional<Date>()> processStartDate;
    // Where the snapshot goes; nothing when the folder cannot be made.
    std::function<std::optional<std::filesystem::path>()> snapshotFileURL;

    static Environment system();
  };

  // The process's context, over the edition folder. Never torn down.
  static VLNDiagnosticContext& shared();

  explicit VLNDiagnosticContext(Environment environment = Environment::system());
  ~VLNDiagnosticContext();
  VLNDiagnosticContext(const VLNDiagnosticContext&) = delete;
  VLNDiagnosticContext& operator=(const VLNDiagnosticContext&) = delete;

  // "com.Ferrowind.VelinorMaster.VLNDiagnosticContext".
  platform::DispatchQueue& queue() { return *queue_; }

  // Replaces the measurement file (name, lines joined with "\n"); the
  // working data stays.
  void setMeasurementFile(std::optional<std::string> name, const std::optional<std::vector<std::string>>& lines);
  // Replaces the working data; the measurement file stays.
  void setWorkingData(std::string label, const std::optional<std::vector<shared::CIELab>>& values);
  void setWorkingData(std::string label, const std::optional<std::vector<std::vector<double>>>& channels);

  // The snapshot file's text, or "(no diagnostic context captured)" when it
  // is missing, empty or not UTF-8.
  std::string snapshotText();

  // "count = n", "index\tL\ta\tb", then one line per value ("%.4f").
  static std::string formatLabValues(const std::optional<std::vector<shared::CIELab>>& values);
  // "channels = n", then per channel "channel i (count = k):" and its numbers.
  static std::string formatChannels(const std::optional<std::vector<std::vector<double>>>& channels);

  // The edition folder plus diagnostic-context.txt.
  static std::optional<std::filesystem::path> snapshotFileURL();

 private:
  struct State;
  void setWorkingData(std::string label, std::string formatted);
  void writeSnapshot();
  std::optional<std::filesystem::path> snapshotFile() const;
  std::string renderSnapshot();

  Environment environment_;
  std::unique_ptr<State> state_;
  std::unique_ptr<platform::DispatchQueue> queue_;
};

}  // namespace app
