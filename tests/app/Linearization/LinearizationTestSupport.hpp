#pragma once
// A measurement processor over the Argyll reader, a recording delegate and
// fixture loaders for the linearization tests.

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/LinearizationDelegate.hpp"
#include "VelinorApp/Linearization/MeasurementFileProcessing.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "shared/measurement/ArgyllCIELab.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace linearization_test {

inline std::filesystem::path fixture(const std::string& name) {
  return testsupport::fixturesDir() / "linearization" / name;
}

inline app::MeasurementFile measurementFile(const std::string& name) {
  app::MeasurementFile file;
  file.filename = name;
  file.measurementData = platform::splitLinesLF(platform::readFileText(fixture(name)));
  return file;
}

// Reads .ti3 files in file order; anything else is a loading error.
class ArgyllProcessor : public app::MeasurementFileProcessing {
 public:
  void process(const app::MeasurementFile& file, shared::MeasurementDataUsage usage) override {
    // rfind at position 0 tests only the start of the first line, a prefix check. An early return
    // leaves the earlier readings and the error flag as they were.
    if (file.measurementData.empty() || file.measurementData.front().rfind("CTI3", 0) != 0) return;
    auto reader = std::make_shared<shared::ArgyllCIELab>(file.measurementData, usage);
    reader->processMeasurements();
    if (reader->measuredLab.empty()) return;
    rawMeasurements = reader->measuredLab;
    originalMeasurements = reader->measuredLab;
    parser = reader;
    measurementDataLoadingError = false;
  }
};

inline app::MeasurementProcessorFactory argyllProcessors() {
  return [] { return std::make_shared<ArgyllProcessor>(); };
}

// Records the reports and the thread they came on.
class RecordingDelegate : public app::LinearizationDelegate {
 public:
  // Tests replace this to tell whether the current thread is the work queue. It runs with the
  // mutex held, so it must not call takeEvents.
  std::function<bool()> onWorkQueue = [] { return false; };
  void showLinearizedQuad(const std::vector<std::vector<double>>& channels) override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(onWorkQueue() ? "showLinearizedQuad@queue" : "showLinearizedQuad");
    lastQuad = channels;
  }
  void refreshLabView() override {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back(onWorkQueue() ? "refreshLabView@queue" : "refreshLabView");
      // Copied under the lock but called after its release: the callback may report back into this
      // delegate, and locking a std::mutex twice on one thread is undefined.
      next = afterRefresh;
    }
    // As the window does: the linearization follows every build.
    if (next) next();
  }
  std::function<void()> afterRefresh;
  std::vector<std::string> takeEvents() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(events, {});
  }
  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::vector<double>> lastQuad;
};

// An unreadable or curveless fixture fails the test but still returns an empty vector.
inline std::vector<std::vector<double>> sevenInkChannels() {
  auto document = app::QuadDataFile::read(fixture("seven-ink.quad"));
  EXPECT_TRUE(document && document->inputQuadCurveArray);
  return document && document->inputQuadCurveArray ? *document->inputQuadCurveArray
                                                   : std::vector<std::vector<double>>{};
}

}  // namespace linearization_test
