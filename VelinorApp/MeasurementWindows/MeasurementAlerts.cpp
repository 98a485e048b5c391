#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"

#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/DispatchQueue.hpp"

namespace app {

namespace {

constexpr const char* failedMessage = "Failed to Load Measurement Data";

thread_local int fileScopes = 0;
thread_local bool failureShown = false;

// False when this file's failure has been told already.
bool firstFailureOfFile() {
  if (fileScopes == 0) return true;
  if (failureShown) return false;
  failureShown = true;
  return true;
}

}  // namespace

MeasurementAlerts::OneFailureAlertPerFile::OneFailureAlertPerFile() {
  if (fileScopes++ == 0) failureShown = false;
}

MeasurementAlerts::OneFailureAlertPerFile::~OneFailureAlertPerFile() { --fileScopes; }

platform::AlertResponse MeasurementAlerts::run(const platform::AlertRequest& request) const {
  platform::AlertResponse response;
  platform::mainQueue().sync([&] {
    auto& presenter = presenter_ ? *presenter_ : platform::defaultAlertPresenter();
    response = presenter.runModal(request);
  });
  return response;
}

void MeasurementAlerts::showMeasurementDataAlertBox() const {
  if (!firstFailureOfFile()) return;
  platform::AlertRequest request;
  request.messageText = failedMessage;
  request.informativeText =
      "Please check the measurement data format and load data again.\n\nIf this problem continues, choose Help "
      "\u25B8 Report a Problem\u2026 to send the measurement file and a diagnostic report.";
  run(request);
}

void MeasurementAlerts::showNothingLoadedAlert() const {
  platform::AlertRequest request;
  request.messageText = "No Measurement Data Loaded";
  request.informativeText = "Open a measurement file in this window first; its patches are shown here once it is read.";
  run(request);
}

void MeasurementAlerts::showUnrecognizedFirstLineAlert(std::string_view firstLine) const {
  if (!firstFailureOfFile()) return;
  platform::AlertRequest request;
  request.messageText = failedMessage;
  request.informativeText = MeasurementText::unrecognizedFirstLineMessage(firstLine);
  run(request);
}

MeasurementScreenChoice MeasurementAlerts::confirmMeasurementForScreen(
    const std::string& looksLike, const std::string& expects, const std::optional<std::string>& otherScreen) const {
  platform::AlertRequest request;
  request.messageText = "Measurement File May Be for a Different Screen";
  request.informativeText = "This file looks like " + looksLike + ", but this screen expects " + expects +
                            ".\n\nLoading it anyway will probably produce incorrect results or fail downstream.";
  if (otherScreen) request.buttons.push_back("Open in " + *otherScreen);
  request.buttons.push_back("Cancel");
  request.buttons.push_back("Load Anyway");
  const auto shown = request.shownButtons();
  const auto response = run(request);
  if (response.buttonIndex >= shown.size()) return MeasurementScreenChoice::cancel;
  const std::string& answer = shown[response.buttonIndex];
  if (answer == "Load Anyway") return MeasurementScreenChoice::loadAnyway;
  if (otherScreen && response.buttonIndex == 0) return MeasurementScreenChoice::openInOtherScreen;
  return MeasurementScreenChoice::cancel;
}

std::function<void()> measurementDataAlertHandler() {
  return [] { MeasurementAlerts().showMeasurementDataAlertBox(); };
}

const platform::SystemLog& measurementLog() {
  static const platform::SystemLog log("com.Ferrowind.VelinorMaster", "measurement");
  return log;
}

}  // namespace app
