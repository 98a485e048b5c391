#pragma once
// What the print queue window shows and does, without Qt: the queue's jobs
// (queued, printing, failed, in queue order), their cell texts, the status
// line and which controls are enabled, and the store actions behind them.
// The truth is the store and the worker; the model keeps only the rows of
// its last reload and the selection.
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shared {
class SorvaneDatabase;
}

namespace app {

class PrintQueueModel {
 public:
  using DatabaseSource = std::function<std::shared_ptr<shared::SorvaneDatabase>()>;
  enum class Tone { normal, warning, error };
  struct StatusCell {
    std::string text;
    Tone tone = Tone::normal;
    std::string toolTip;
  };

  PrintQueueModel(DatabaseSource database, PrintQueueWorker& worker);

  void reload();
  const std::vector<PrintJobRecord>& jobs() const { return jobs_; }
  void select(std::optional<std::size_t> row);
  std::optional<std::size_t> selectedRow() const { return selected_; }
  const PrintJobRecord* selectedJob() const;

  // Cell texts by column identifier: "pos", "job", "client", "media",
  // "paper", "status"; any other is empty.
  std::string cellText(std::size_t row, const std::string& column) const;
  static StatusCell statusCell(const PrintJobRecord& job);

  std::string startPauseTitle() const;
  std::string statusLine() const;
  bool canStartPause() const;
  bool canMoveToFront() const;
  bool canRetry() const;
  bool canRemove() const;
  // "Remove "Name" from the queue?" for the selected job.
  std::string removeQuestion() const;
  static constexpr const char* removeInformative =
      "The job leaves the queue but stays in Print History as a saved (unprinted) job. Delete it from the "
      "history window to remove the record.";

  void startPause();
  void moveToFront();
  void retry();
  void remove();

 private:
  std::int64_t queuedCount() const;
  template <class Body>
  void write(Body body);

  DatabaseSource database_;
  PrintQueueWorker& worker_;
  std::vector<PrintJobRecord> jobs_;
  std::optional<std::size_t> selected_;
};

}  // namespace app
