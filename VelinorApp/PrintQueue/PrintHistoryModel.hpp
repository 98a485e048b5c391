#pragma once
#include "VelinorApp/PrintQueue/ClientRecord.hpp"
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "platform/core/UserDefaults.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The print history window's state and rules, without Qt: the job list as
// searched, the selection, the detail pane's texts and the edits. The window
// draws what it says and forwards the user's actions. Main thread only; the
// store's statements run synchronously. Store failures write one
// "[PrintHistory] " line to standard output and show no alert; a list that
// cannot be read is said so in the detail pane instead of the empty-history
// hint.
class PrintHistoryModel {
 public:
  // The shared store's database, or null when it could not be opened.
  using DatabaseSource = std::function<std::shared_ptr<shared::SorvaneDatabase>()>;
  // What the history hands on: a job to reopen in the print layout window,
  // the queue window to show.
  struct Links {
    std::function<void(const PrintJobRecord&, const std::vector<PrintJobImage>&)> reopen;
    std::function<void()> showQueue;
  };

  // The seven client fields in their order of clearing and enabling.
  struct ClientFields {
    std::string firstName, lastName, business, email, phone, address, client;
    friend bool operator==(const ClientFields&, const ClientFields&) = default;
  };

  struct Detail {
    bool enabled = false;
    std::string jobName, date, notes;
    ClientFields client;
    std::string technical;
    std::string images;
    std::optional<std::vector<std::uint8_t>> sheetThumbnail;
  };

  static constexpr const char* emptyHint = "No printed jobs yet \xE2\x80\x94 every print is recorded here automatically.";
  static constexpr const char* selectHint = "Select a job.";

  PrintHistoryModel(DatabaseSource database, bool batchQueue, Links links,
                    platform::UserDefaults& defaults = platform::UserDefaults::standard());

  bool batchQueue() const { return batchQueue_; }

  // The list.
  void setSearchText(std::optional<std::string> text) { searchText_ = std::move(text); }
  void reload(bool keepingSelection);
  // The list in two steps, for a window that shows its first screen at once:
  // reloadFirstScreen reads the first `rows` jobs and returns the reader of
  // the whole list, which may run on any thread (none when the first screen
  // is all of it). A reader that a later reload has overtaken before it
  // started reads nothing (skipped), so typing never queues whole-list reads
  // behind each other. What it gives goes to showWholeList on the main
  // thread, which keeps the selected job selected and drops a list that a
  // later reload has overtaken (false then); a read that failed is said so.
  struct WholeList {
    std::vector<PrintJobRecord> jobs;
    std::optional<std::string> failure;
    bool skipped = false;
  };
  using WholeListReader = std::function<WholeList()>;
  WholeListReader reloadFirstScreen(bool keepingSelection, std::size_t rows);
  std::uint64_t listGeneration() const { return generation_; }
  bool showWholeList(std::uint64_t generation, WholeList list);
  // Why the last reload found no list to show ("the print store could not be
  // opened", the database's error), or none.
  const std::optional<std::string>& loadFailure() const { return loadFailure_; }
  static std::string failureText(const std::string& reason);
  const std::vector<PrintJobRecord>& jobs() const { return jobs_; }
  // Index into jobs(), or none.
  std::optional<std::size_t> selectedRow() const { return selectedRow_; }
  void select(std::optional<std::size_t> row);
  const PrintJobRecord* selectedJob() const;
  // The right-clicked row's job, else the selected job.
  const PrintJobRecord* menuTargetJob(std::optional<std::size_t> clickedRow) const;

  // The detail pane as of the last reload or selection change.
  const Detail& detail() const { return detail_; }
  const std::vector<PrintJobImage>& detailImages() const { return detailImages_; }

  // Writes the name, the notes and the whole card, then reloads keeping
  // the selection.
  void humanFieldsChanged(const std::string& jobName, const std::string& notes, const ClientFields& client);
  void toggleFavorite(std::int64_t jobID);
  void setColorLabel(std::int64_t label, std::int64_t jobID);
  // The names of labels 1 to 7 as typed; empty removes a name.
  void renameColors(const std::vector<std::string>& names);
  std::string deleteConfirmation() const;
  void deleteSelected();
  void reopenSelected();
  void addSelectedToQueue();

  // Texts of the detail pane and the tables.
  static std::string formatDate(std::chrono::system_clock::time_point date);
  static std::vector<std::string> technicalLines(const PrintJobRecord& job);
  static std::string imageLine(const PrintJobImage& image);
  static std::string statusText(const std::string& status);
  // A jobs-table column's text by key ("date", "job", "email", "client",
  // "lastname", "firstname", "paper", "images", "status"); empty otherwise.
  static std::string jobText(const PrintJobRecord& job, const std::string& key);
  // An images-table column's text by key ("name", "path", "info", "hash").
  static std::string imageText(const PrintJobImage& image, const std::string& key);
  // The favourite cell's tooltip: none below 1, "None" above 7, else the name.
  std::optional<std::string> labelTooltip(std::int64_t label) const;
  platform::UserDefaults& defaults() const { return defaults_; }

 private:
  std::optional<PrintJobStore> store() const;
  std::uint64_t nextGeneration();
  void refreshDetail();
  // Takes a new list, keeping the job with `remembered` selected when asked.
  void install(std::vector<PrintJobRecord> jobs, std::optional<std::int64_t> remembered, bool keepingSelection);

  DatabaseSource database_;
  bool batchQueue_;
  Links links_;
  platform::UserDefaults& defaults_;
  std::optional<std::string> searchText_;
  std::vector<PrintJobRecord> jobs_;
  std::uint64_t generation_ = 0;
  // The newest generation, for readers on other threads.
  std::shared_ptr<std::atomic<std::uint64_t>> latestGeneration_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<std::string> loadFailure_;
  std::optional<std::size_t> selectedRow_;
  // The job to select again once the whole list is there, when the first
  // screen did not hold it.
  std::optional<std::int64_t> selectionPastFirstScreen_;
  Detail detail_;
  std::vector<PrintJobImage> detailImages_;
};

}  // namespace app
