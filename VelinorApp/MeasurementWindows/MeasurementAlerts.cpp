/*
 * Composes the alerts of measurement loading and shows them one at a time through run, which moves
 * to the main queue and waits for the answer. The alerts that report a failed load first ask
 * firstFailureOfFile, which looks at a per-thread scope count and flag kept by
 * OneFailureAlertPerFile; the remaining alerts skip that question. Where a failure is also logged,
 * the log line is written before the question, so a suppressed alert still leaves its details in
 * the log.
 */
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <algorithm>

namespace app {

namespace {

constexpr const char* failedMessage = "Failed to Load Measurement Data";
// An alert has room for a few rows; the log has every one.
constexpr std::size_t rowsShown = 8;

std::string quotedName(const std::string& fileName) { return "\u201C" + fileName + "\u201D"; }

// Both values belong to the calling thread. They are read before run moves to the main queue, so a
// scope opened on a worker thread governs the failures reported from that worker and no other
// thread's.
thread_local int fileScopes = 0;
thread_local bool failureShown = false;

// False when this file's failure has been told already.
bool firstFailureOfFile() {
  // Outside any scope nothing is remembered, so each failure counts as the first and shows its
  // alert.
  if (fileScopes == 0) return true;
  if (failureShown) return false;
  failureShown = true;
  return true;
}

}  // namespace

// Only the outermost scope clears the flag: the count going 0 to 1 resets it, 1 to 2 does not. A
// nested scope therefore cannot bring back an alert that the outer one has already used up.
MeasurementAlerts::OneFailureAlertPerFile::OneFailureAlertPerFile() {
  if (fileScopes++ == 0) failureShown = false;
}

// The flag may stay set once the count is back at 0. It is ignored there, and the next outermost
// scope clears it. The scope must end on the thread that opened it, because the count is per
// thread.
MeasurementAlerts::OneFailureAlertPerFile::~OneFailureAlertPerFile() { --fileScopes; }

platform::AlertResponse MeasurementAlerts::run(const platform::AlertRequest& request) const {
  platform::AlertResponse response;
  // The lambda writes to locals by reference, which works because sync returns only after the
  // block has run. The default presenter is also looked up inside the block, on the main queue.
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

void MeasurementAlerts::showUnreadableFileAlert(const std::string& fileName, const std::string& reason) const {
  VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::measurement, fileName + " " + reason);
  if (!firstFailureOfFile()) return;
  platform::AlertRequest request;
  request.messageText = failedMessage;
  request.informativeText = quotedName(fileName) + " " + reason +
                            ".\n\nExport the measurements again from the measuring software, or measure the chart "
                            "again, and open the new file.";
  run(request);
}

void MeasurementAlerts::showUnreadRowsAlert(const std::string& fileName, const std::vector<shared::UnreadRow>& rows,
                                            bool stepsLost, const std::optional<std::string>& note) const {
  const bool notNumbers = std::any_of(rows.begin(), rows.end(), [](const shared::UnreadRow& row) {
    return row.why == shared::UnreadRow::Why::notANumber;
  });
  std::vector<shared::UnreadRow> named = rows;
  // When lost steps are the sole reason, rows whose step kept another reading are dropped from the
  // list. With three unread rows of which one lost its step, one is named; if any of the three is
  // not a number, all three stay.
  if (stepsLost && !notNumbers)
    std::erase_if(named, [](const shared::UnreadRow& row) { return !row.stepLost; });
  // The log passes the full count as its limit, the alert at most rowsShown, both from the same
  // filtered list.
  std::string logged = shared::UnreadRow::describe(named, named.size(), "; ");
  std::string told = shared::UnreadRow::describe(named, rowsShown, "\n");
  // The separator is added only after existing text, so a note without rows stands alone.
  if (note) {
    logged += (logged.empty() ? "" : "; ") + *note;
    told += (told.empty() ? "" : "\n\n") + *note + ".";
  }
  VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::measurement, fileName + " was not loaded: " + logged);
  if (!firstFailureOfFile()) return;
  platform::AlertRequest request;
  request.messageText = failedMessage;
  // A value that is not a number outranks lost steps, matching the filter above, so the reason
  // given fits the rows listed.
  const char* why =
      notNumbers ? "some of its rows hold a value that is not a number, and a made-up reading would pass for a "
                   "measured one."
      : stepsLost ? "it lacks the only readings of some steps, and reading on without them would move every "
                    "later step onto another step\u2019s place."
                  : "none of its rows gives a reading.";
  request.informativeText = quotedName(fileName) + " was not loaded: " + why + "\n\n" + told +
                            "\n\nCorrect those rows, or measure those patches again, and open the file again.";
  run(request);
}

// Needs at least one row or a note, because the note is read without a test when rows is empty.
// The file did load, so this neither asks for nor uses up the one failure alert of the scope.
void MeasurementAlerts::showRowsLeftOutNote(const std::string& fileName, const std::vector<shared::UnreadRow>& rows,
                                            const std::optional<std::string>& note) const {
  std::string told;
  if (!rows.empty()) told = shared::UnreadRow::describe(rows, rowsShown, "\n");
  if (note) told += (told.empty() ? "" : "\n\n") + *note + ".";
  VLNLog::shared().log(VLNLogLevel::defaultLevel, VLNLogCategory::measurement,
                       fileName + " was loaded without some of its lines: " +
                           (rows.empty() ? *note : shared::UnreadRow::describe(rows, rows.size(), "; ")));
  platform::AlertRequest request;
  request.messageText = "Some Measurement Rows Were Not Read";
  request.style = platform::AlertStyle::informational;
  request.informativeText =
      quotedName(fileName) + " was loaded without " + (rows.empty() ? "some lines" : "these rows") + ":\n\n" + told +
      (rows.empty() ? "\n\nThe steps shown are read from the rest of the file; check it against the printed sheet."
                    : "\n\nEach of their steps is read from its other readings in the file, and no step moved; "
                      "check the file against the printed sheet.");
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
  // The optional button goes in first, which is why index 0 means the other screen further down.
  // With it the order is Open in, Cancel, Load Anyway; without it Cancel is 0 and Load Anyway is
  // 1.
  if (otherScreen) request.buttons.push_back("Open in " + *otherScreen);
  request.buttons.push_back("Cancel");
  request.buttons.push_back("Load Anyway");
  const auto shown = request.shownButtons();
  const auto response = run(request);
  // An index beyond the shown buttons counts as Cancel, so an unexpected answer never loads the
  // file.
  if (response.buttonIndex >= shown.size()) return MeasurementScreenChoice::cancel;
  const std::string& answer = shown[response.buttonIndex];
  if (answer == "Load Anyway") return MeasurementScreenChoice::loadAnyway;
  if (otherScreen && response.buttonIndex == 0) return MeasurementScreenChoice::openInOtherScreen;
  return MeasurementScreenChoice::cancel;
}

std::function<void()> measurementDataAlertHandler() {
  // A new object on each call still respects the open scope, since that state is kept per thread
  // and not in the object. With no presenter given, the default one is used.
  return [] { MeasurementAlerts().showMeasurementDataAlertBox(); };
}

const platform::SystemLog& measurementLog() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const platform::SystemLog log("com.Ferrowind.VelinorMaster", "measurement");
  return log;
}

}  // namespace app
