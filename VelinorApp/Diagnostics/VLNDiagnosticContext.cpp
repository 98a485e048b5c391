/*
 * Keeps the measurement file's name, its raw lines and the current working data, and writes them
 * as one text file after each change. The setWorkingData overloads for Lab values and channels
 * format their input and pass it to the text overload; that one and setMeasurementFile store the
 * new values and call writeSnapshot in the same queue block. snapshotText reads the file back on
 * the same queue. state_ has no lock of its own, so it must be touched only inside a queue block,
 * which also covers renderSnapshot and writeSnapshot.
 */
#include "VelinorApp/Diagnostics/VLNDiagnosticContext.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/core/Text.hpp"

#include <unistd.h>

namespace app {
namespace {

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += separator;
    text += lines[i];
  }
  return text;
}

std::string number(double value) { return platform::formatC("%.4f", value); }

}  // namespace

struct VLNDiagnosticContext::State {
  std::optional<std::string> measurementFileName;
  std::optional<std::string> rawMeasurementData;
  std::optional<std::string> workingDataLabel;
  std::optional<std::string> workingDataText;
  // Kept apart from the date because an unknown start is also an answer and must not be asked for
  // again.
  bool startDateRead = false;
  std::optional<Date> processStartDate;
};

VLNDiagnosticContext::Environment VLNDiagnosticContext::Environment::system() {
  Environment environment;
  environment.processID = static_cast<int>(::getpid());
  environment.processStartDate = []() -> std::optional<Date> {
    const Date start = platform::SystemInfo::processStartTime();
    // A start at or before the epoch is taken as unknown, which the snapshot prints as (unknown).
    if (start.time_since_epoch() <= std::chrono::seconds(0)) return std::nullopt;
    return start;
  };
  environment.snapshotFileURL = [] { return VLNDiagnosticContext::snapshotFileURL(); };
  return environment;
}

VLNDiagnosticContext& VLNDiagnosticContext::shared() {
  // Never deleted, so code that runs during exit can still use it.
  static VLNDiagnosticContext* const instance = new VLNDiagnosticContext();
  return *instance;
}

VLNDiagnosticContext::VLNDiagnosticContext(Environment environment)
    : environment_(std::move(environment)),
      state_(std::make_unique<State>()),
      queue_(std::make_unique<platform::DispatchQueue>(std::string(VLNLog::logSubsystem) + ".VLNDiagnosticContext")) {}

// Ends the queue while the state and environment its blocks use still exist, whatever order the
// members are declared in.
VLNDiagnosticContext::~VLNDiagnosticContext() { queue_.reset(); }

void VLNDiagnosticContext::setMeasurementFile(std::optional<std::string> name,
                                              const std::optional<std::vector<std::string>>& lines) {
  queue_->sync([&] {
    state_->measurementFileName = std::move(name);
    // No list prints as (none), but an empty list gives an empty text and so a blank line.
    state_->rawMeasurementData = lines ? std::optional<std::string>(joined(*lines, "\n")) : std::nullopt;
    writeSnapshot();
  });
}

void VLNDiagnosticContext::setWorkingData(std::string label, const std::optional<std::vector<shared::CIELab>>& values) {
  setWorkingData(std::move(label), formatLabValues(values));
}

void VLNDiagnosticContext::setWorkingData(std::string label,
                                          const std::optional<std::vector<std::vector<double>>>& channels) {
  setWorkingData(std::move(label), formatChannels(channels));
}

void VLNDiagnosticContext::setWorkingData(std::string label, std::string formatted) {
  queue_->sync([&] {
    // Label and text change in one block, so a snapshot cannot pair a new label with old data.
    state_->workingDataLabel = std::move(label);
    state_->workingDataText = std::move(formatted);
    writeSnapshot();
  });
}

std::string VLNDiagnosticContext::snapshotText() {
  // Reads the file and not state_, so before the first change it may return what an earlier run
  // left there.
  return queue_->sync([&]() -> std::string {
    static const std::string none = "(no diagnostic context captured)";
    const auto file = snapshotFile();
    if (!file) return none;
    try {
      std::string text = platform::readFileText(*file);
      if (text.empty() || !platform::isValidUTF8(text)) return none;
      return text;
    } catch (const std::exception&) {
      return none;
    }
  });
}

std::string VLNDiagnosticContext::formatLabValues(const std::optional<std::vector<shared::CIELab>>& values) {
  if (!values || values->empty()) return "(none)";
  std::vector<std::string> lines{"count = " + std::to_string(values->size()), "index\tL\ta\tb"};
  for (std::size_t i = 0; i < values->size(); ++i) {
    const auto& lab = (*values)[i];
    // The row for index 0 with L 50, a 0 and b -10.5 reads 0, 50.0000, 0.0000, -10.5000, split by
    // tabs.
    lines.push_back(std::to_string(i) + "\t" + number(lab.L) + "\t" + number(lab.a) + "\t" + number(lab.b));
  }
  return joined(lines, "\n");
}

std::string VLNDiagnosticContext::formatChannels(const std::optional<std::vector<std::vector<double>>>& channels) {
  if (!channels || channels->empty()) return "(none)";
  std::vector<std::string> lines{"channels = " + std::to_string(channels->size())};
  for (std::size_t i = 0; i < channels->size(); ++i) {
    const auto& channel = (*channels)[i];
    lines.push_back("channel " + std::to_string(i) + " (count = " + std::to_string(channel.size()) + "):");
    std::vector<std::string> numbers;
    for (double value : channel) numbers.push_back(number(value));
    // An empty channel still gets its line, left blank: {{0.5, 1}, {}} gives channels = 2, then
    // 0.5000, 1.0000 under channel 0 and nothing under channel 1 (count = 0).
    lines.push_back(joined(numbers, ", "));
  }
  return joined(lines, "\n");
}

std::optional<std::filesystem::path> VLNDiagnosticContext::snapshotFileURL() {
  auto folder = ensureFolder({editionWord()});
  if (!folder) return std::nullopt;
  return *folder / "diagnostic-context.txt";
}

std::optional<std::filesystem::path> VLNDiagnosticContext::snapshotFile() const {
  if (!environment_.snapshotFileURL) return std::nullopt;
  return environment_.snapshotFileURL();
}

std::string VLNDiagnosticContext::renderSnapshot() {
  if (!state_->startDateRead) {
    // Set before the call, so a call that throws is not repeated and later snapshots print
    // (unknown).
    state_->startDateRead = true;
    if (environment_.processStartDate) state_->processStartDate = environment_.processStartDate();
  }
  const auto& s = *state_;
  std::string text = "==== Diagnostic Context Snapshot ====\n";
  text += "Captured: " + platform::formatLogTimestamp(environment_.clock->now()) + "\n";
  text += "Process ID: " + std::to_string(environment_.processID) + "\n";
  text += "Process Started: " +
          (s.processStartDate ? platform::formatLogTimestamp(*s.processStartDate) : std::string("(unknown)")) + "\n";
  text += "Measurement File: " + s.measurementFileName.value_or("(none)") + "\n";
  text += "\n";
  text += "---- Raw Measurement Data (full dump) ----\n";
  text += s.rawMeasurementData.value_or("(none)") + "\n";
  text += "\n";
  text += "---- Working Data: " + s.workingDataLabel.value_or("(none)") + " ----\n";
  text += s.workingDataText.value_or("(none)") + "\n";
  return text;
}

void VLNDiagnosticContext::writeSnapshot() {
  try {
    const auto file = snapshotFile();
    // Without a file nothing is rendered, so the start date is not read yet either.
    if (!file) return;
    platform::writeFileAtomically(*file, renderSnapshot());
  } catch (const std::exception&) {
    // The state stays; the next change writes it again.
  }
}

}  // namespace app
