#pragma once
// The alerts of measurement loading. Each runs modally on the main thread (a
// call from another thread waits there for the answer) through the presenter
// it was given, or the application's default one.

#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "shared/measurement/UnreadRow.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class MeasurementScreenChoice { cancel, loadAnyway, openInOtherScreen };

class MeasurementAlerts {
 public:
  explicit MeasurementAlerts(platform::AlertPresenter* presenter = nullptr) : presenter_(presenter) {}

  // "Failed to Load Measurement Data" with the generic advice.
  void showMeasurementDataAlertBox() const;
  // "No Measurement Data Loaded": nothing was opened yet, so nothing failed.
  void showNothingLoadedAlert() const;
  // "Failed to Load Measurement Data" explaining the first line.
  void showUnrecognizedFirstLineAlert(std::string_view firstLine) const;
  // "Failed to Load Measurement Data" with the reader's reason, which
  // follows the file's name ("is cut short: ...").
  void showUnreadableFileAlert(const std::string& fileName, const std::string& reason) const;
  // "Failed to Load Measurement Data" naming the rows that hold no reading:
  // a value that is not a number was in them, or no row could be read, or
  // (stepsLost) reading on without them would move the steps after them;
  // the reader's note follows the rows.
  void showUnreadRowsAlert(const std::string& fileName, const std::vector<shared::UnreadRow>& rows,
                           bool stepsLost = false, const std::optional<std::string>& note = std::nullopt) const;
  // "Some Measurement Rows Were Not Read": the file was loaded without the
  // rows named, each step keeping its other readings, or without the lines
  // the note speaks of.
  void showRowsLeftOutNote(const std::string& fileName, const std::vector<shared::UnreadRow>& rows,
                           const std::optional<std::string>& note) const;
  // While one lives on the calling thread, "Failed to Load Measurement Data"
  // shows at most once: the readers and the loading steps of one file each
  // find its fault, and one alert per file is enough. Nests.
  class OneFailureAlertPerFile {
   public:
    OneFailureAlertPerFile();
    ~OneFailureAlertPerFile();
    OneFailureAlertPerFile(const OneFailureAlertPerFile&) = delete;
    OneFailureAlertPerFile& operator=(const OneFailureAlertPerFile&) = delete;
  };

  // "Measurement File May Be for a Different Screen".
  MeasurementScreenChoice confirmMeasurementForScreen(const std::string& looksLike, const std::string& expects,
                                                      const std::optional<std::string>& otherScreen) const;

 private:
  platform::AlertResponse run(const platform::AlertRequest& request) const;
  platform::AlertPresenter* presenter_;
};

// The handler the application installs with shared::setMeasurementDataAlertHandler,
// so the shared readers' complaints show the generic alert.
std::function<void()> measurementDataAlertHandler();

// The measurement windows' system log ("com.Ferrowind.VelinorMaster", "measurement").
const platform::SystemLog& measurementLog();

}  // namespace app
