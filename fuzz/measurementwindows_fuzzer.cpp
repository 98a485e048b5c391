// The application's measurement opening over arbitrary bytes: decoding, the
// format label, the reading dispatch for every usage, and the CxF reader on
// the raw bytes.

#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/SystemLog.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace {

// Every alert answered with its last button ("Load Anyway" on the screen warning).
class LastButton : public platform::AlertPresenter {
 public:
  platform::AlertResponse runModal(const platform::AlertRequest& request) override {
    return {request.shownButtons().size() - 1, false, {}};
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  shared::setMeasurementDataAlertHandler([] {});
  platform::SystemLog::captureForTesting([](const platform::LogRecord&) {});
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the name and the usage; the rest is the file.
  static constexpr const char* names[] = {"m.txt", "m.ti3", "m.cmxf", "m.csv"};
  const char* name = names[data[0] % 4];
  const auto usage = static_cast<shared::MeasurementDataUsage>((data[0] / 4) % 7);
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  LastButton presenter;
  const app::MeasurementAlerts alerts(&presenter);
  if (const auto file = app::makeMeasurementFile(name, bytes)) {
    (void)app::MeasurementText::formatLabel(file->measurementData.front(), file->filename);
    app::MeasurementDataFileProcessor processor(alerts);
    processor.process(*file, usage);
    processor.groupByLightness();
    processor.applyChartReference({{"A1", 0}, {"A2", 50}, {"B1", 100}});
    if (auto target = app::MeasurementDataFileProcessor::readAsCalibrationTarget(*file))
      target->parser->processMeasurements();
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const auto& patch : app::CMXFMeasurementFile::parsePatches(text))
    (void)app::spectralToXYZ(patch.reflectance, patch.startWL);
  return 0;
}
