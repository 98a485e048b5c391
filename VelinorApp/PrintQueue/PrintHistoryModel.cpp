/*
 * Holds the print history's job list, its selection and the texts of the detail pane. A load reads
 * jobs through a short-lived PrintJobStore, and install puts them in place, restores the selection
 * by job id and rebuilds the detail. For a quick start, reloadFirstScreen loads some rows and
 * returns a reader for the whole list, whose result goes to showWholeList; a generation number
 * drops results that a newer load has overtaken. Edits write to the store and then reload, so the
 * list shows what was stored.
 */
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"

#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"

#include <filesystem>

namespace app {

namespace {

// A middle dot in UTF-8 bytes with two spaces on each side.
constexpr const char* separator = "  \xC2\xB7  ";

void trace(const std::string& what, const std::exception& error) {
  platform::traceLine("[PrintHistory] " + what + error.what());
}

std::string lastPathComponent(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Sizes are held at 72 units to the inch: 576 by 720 reads as 8.00 by 10.00 in.
std::string sizeInInches(const PrintJobImage& image) {
  return platform::formatC("%.2f \xC3\x97 %.2f in", image.w / 72.0, image.h / 72.0);
}

std::string shortHash(const PrintJobImage& image) {
  return image.contentHash ? image.contentHash->substr(0, 8) : "no hash";
}

}  // namespace

PrintHistoryModel::PrintHistoryModel(DatabaseSource database, bool batchQueue, Links links,
                                     platform::UserDefaults& defaults)
    : database_(std::move(database)), batchQueue_(batchQueue), links_(std::move(links)), defaults_(defaults) {}

// Asks the source for the database on each call, so callers must be ready for none every time.
std::optional<PrintJobStore> PrintHistoryModel::store() const {
  auto database = database_ ? database_() : nullptr;
  if (!database) return std::nullopt;
  return PrintJobStore(std::move(database));
}

// Called at the start of each load. The second counter is shared with the readers handed out
// earlier, which compare it with their own number and skip the query once it has moved on.
std::uint64_t PrintHistoryModel::nextGeneration() {
  ++generation_;
  latestGeneration_->store(generation_);
  return generation_;
}

std::string PrintHistoryModel::failureText(const std::string& reason) {
  return "The print history could not be read (" + reason + ").";
}

namespace {

constexpr const char* noStore = "the print store could not be opened";

// The database's own words, without the statement they came from.
std::string reasonOf(const std::exception& error) {
  // Other exceptions fall back to what().
  if (const auto* database = dynamic_cast<const shared::SorvaneDatabaseError*>(&error)) return database->message();
  return error.what();
}

}  // namespace

void PrintHistoryModel::reload(bool keepingSelection) {
  nextGeneration();
  std::optional<std::int64_t> remembered;
  // The id is copied because selectedJob points into jobs_, which install replaces.
  if (const auto* job = selectedJob()) remembered = job->id;
  std::vector<PrintJobRecord> found;
  loadFailure_.reset();
  if (auto jobs = store()) {
    try {
      found = jobs->searchJobs(searchText_);
    } catch (const std::exception& error) {
      trace("load failed: ", error);
      // The found list stays empty on failure, so the old jobs do not remain on show and the
      // detail pane gives the reason.
      loadFailure_ = reasonOf(error);
    }
  } else {
    loadFailure_ = noStore;
  }
  install(std::move(found), remembered, keepingSelection);
}

// Loads at most `rows` jobs at once and returns a reader for the full list, or an empty function
// when there is nothing more to read or the load failed. The caller passes the reader's result to
// showWholeList with the generation of this load.
PrintHistoryModel::WholeListReader PrintHistoryModel::reloadFirstScreen(bool keepingSelection, std::size_t rows) {
  const auto generation = nextGeneration();
  std::optional<std::int64_t> remembered;
  if (const auto* job = selectedJob()) remembered = job->id;
  std::vector<PrintJobRecord> found;
  loadFailure_.reset();
  auto jobs = store();
  if (jobs) {
    try {
      found = jobs->searchJobsFirst(searchText_, rows);
    } catch (const std::exception& error) {
      trace("load failed: ", error);
      loadFailure_ = reasonOf(error);
      jobs.reset();
    }
  } else {
    loadFailure_ = noStore;
  }
  // Fewer rows than asked for means the list is complete. With rows at 50, 49 jobs end the load
  // here, while exactly 50 still give a reader, since more may follow.
  const bool whole = found.size() < rows;
  install(std::move(found), remembered, keepingSelection);
  const auto* selected = selectedJob();
  selectionPastFirstScreen_.reset();
  // Not on the first screen: no other job stands in for it meanwhile.
  if (!whole && keepingSelection && remembered && (!selected || selected->id != remembered)) {
    selectionPastFirstScreen_ = remembered;
    selectedRow_.reset();
    refreshDetail();
  }
  if (!jobs || whole) return {};
  // Captures copies and no pointer to the model, so it touches none of the model's members. It
  // makes its own store on the same database.
  return [database = jobs->database(), text = searchText_, latest = latestGeneration_, generation] {
    WholeList list;
    // A newer load has begun, so the query would be wasted; showWholeList ignores a skipped list.
    if (latest->load() != generation) {
      list.skipped = true;
      return list;
    }
    try {
      list.jobs = PrintJobStore(database).searchJobs(text);
    } catch (const std::exception& error) {
      trace("load failed: ", error);
      list.failure = reasonOf(error);
    }
    return list;
  };
}

// Returns whether anything on show was changed. A result from an older generation is dropped,
// because the search text or the jobs may have changed since.
bool PrintHistoryModel::showWholeList(std::uint64_t generation, WholeList list) {
  if (generation != generation_ || list.skipped) return false;
  if (list.failure) {
    // The first screen stays; the pane says the rest could not be read.
    loadFailure_ = list.failure;
    refreshDetail();
    return true;
  }
  // An empty result leaves the first screen as it is.
  if (list.jobs.empty()) return false;
  std::optional<std::int64_t> remembered = selectionPastFirstScreen_;
  // A job selected now takes precedence over the parked id, so the full list does not move the
  // selection.
  if (const auto* job = selectedJob()) remembered = job->id;
  selectionPastFirstScreen_.reset();
  install(std::move(list.jobs), remembered, true);
  return true;
}

// The common end of every load that brings jobs. The selection follows the job's id when it is to
// be kept and the job is still listed; otherwise the row number stays if it is still in range.
void PrintHistoryModel::install(std::vector<PrintJobRecord> jobs, std::optional<std::int64_t> remembered,
                                bool keepingSelection) {
  jobs_ = std::move(jobs);
  if (selectedRow_ && *selectedRow_ >= jobs_.size()) selectedRow_.reset();
  if (keepingSelection && remembered) {
    for (std::size_t row = 0; row < jobs_.size(); ++row) {
      if (jobs_[row].id == remembered) {
        selectedRow_ = row;
        break;
      }
    }
  }
  refreshDetail();
}

void PrintHistoryModel::select(std::optional<std::size_t> row) {
  // A choice made while the full list is loading, even of no row, cancels the parked selection.
  selectionPastFirstScreen_.reset();
  selectedRow_ = row && *row < jobs_.size() ? row : std::nullopt;
  refreshDetail();
}

const PrintJobRecord* PrintHistoryModel::selectedJob() const {
  if (!selectedRow_ || *selectedRow_ >= jobs_.size()) return nullptr;
  return &jobs_[*selectedRow_];
}

// A row under the click wins over the selection; a click outside the rows falls back to the
// selected job.
const PrintJobRecord* PrintHistoryModel::menuTargetJob(std::optional<std::size_t> clickedRow) const {
  if (clickedRow && *clickedRow < jobs_.size()) return &jobs_[*clickedRow];
  return selectedJob();
}

// Builds the detail pane anew from the selected job, reading its client card and images from the
// store. Without a selection the pane stays disabled and shows the load failure, or else a hint
// that depends on whether the list is empty.
void PrintHistoryModel::refreshDetail() {
  detail_ = Detail{};
  detailImages_.clear();
  const auto* job = selectedJob();
  if (!job) {
    if (loadFailure_) {
      detail_.technical = failureText(*loadFailure_);
    } else {
      detail_.technical = jobs_.empty() ? emptyHint : selectHint;
    }
    return;
  }
  detail_.enabled = true;
  detail_.jobName = job->jobName.value_or("");
  detail_.notes = job->notes.value_or("");
  detail_.date = formatDate(job->createdAt);
  auto jobs = store();
  std::optional<ClientRecord> card;
  if (job->id && jobs) {
    try {
      // A card that cannot be read counts as none, and the client name kept on the job is shown
      // instead.
      card = jobs->client(*job->id);
    } catch (const std::exception&) {
    }
  }
  detail_.client.client = card ? card->name : job->clientName.value_or("");
  if (card) {
    detail_.client.firstName = card->firstName.value_or("");
    detail_.client.lastName = card->lastName.value_or("");
    detail_.client.business = card->business.value_or("");
    detail_.client.email = card->email.value_or("");
    detail_.client.phone = card->phone.value_or("");
    detail_.client.address = card->address.value_or("");
  }
  std::string technical;
  for (const auto& line : technicalLines(*job)) technical += (technical.empty() ? "" : "\n") + line;
  // A list that could be read only in part is said so below the job.
  if (loadFailure_) technical += "\n\n" + failureText(*loadFailure_);
  detail_.technical = technical;
  detail_.sheetThumbnail = job->sheetThumbnail;
  if (job->id && jobs) {
    try {
      detailImages_ = jobs->images(*job->id);
    } catch (const std::exception&) {
      detailImages_.clear();
    }
  }
  for (const auto& image : detailImages_) detail_.images += (detail_.images.empty() ? "" : "\n") + imageLine(image);
}

std::string PrintHistoryModel::formatDate(std::chrono::system_clock::time_point date) {
  return platform::formatDate(date, "yyyy-MM-dd HH:mm");
}

// The first line depends on the status, and any status not named here reads as printed. An output
// mode outside the three listed adds no line.
std::vector<std::string> PrintHistoryModel::technicalLines(const PrintJobRecord& job) {
  std::vector<std::string> lines;
  const auto date = formatDate(job.createdAt);
  if (job.status == "queued")
    lines.push_back("Queued: " + date + separator + job.sourceApp + " \xE2\x80\x94 waiting in the print queue");
  else if (job.status == "printing")
    lines.push_back("Printing now" + std::string(separator) + "queued " + date + separator + job.sourceApp);
  else if (job.status == "failed")
    lines.push_back("Failed: " + job.failedReason.value_or("unknown") + separator + date + separator + job.sourceApp);
  else if (job.status == "draft")
    lines.push_back("Saved (not printed): " + date + separator + job.sourceApp);
  else
    lines.push_back("Printed: " + date + separator + job.sourceApp);
  if (job.outputMode == "negativeFilm")
    lines.emplace_back("Output: Negative film");
  else if (job.outputMode == "qtrPositive")
    lines.emplace_back("Output: QTR positive");
  else if (job.outputMode == "positivePrint")
    lines.emplace_back("Output: Positive print");
  if (job.paperSize) lines.push_back("Paper: " + *job.paperSize);
  auto media = job.mediaName.value_or("not recorded");
  // A media-type code reads better as the recorded printer's name for it.
  if (job.mediaName && platform::parseInteger(*job.mediaName)) {
    if (const auto info = PrintJobCapture::printInfo(job); info && !info->printerName.empty())
      media = MediaPresetCapture::mediaTypeDisplayName(*job.mediaName, info->printerName).value_or(media);
  }
  lines.push_back("Media: " + media + separator +
                  "Quality: " + job.quality.value_or("not recorded"));
  if (job.qtrCurve) lines.push_back("RIP curve: " + *job.qtrCurve);
  if (job.profile) lines.push_back("Profile: " + *job.profile + separator + "Intent: " + job.intent.value_or("-"));
  lines.push_back(std::string("Driver ticket: ") + (job.vendorBlob ? "recorded" : "not recorded"));
  return lines;
}

std::string PrintHistoryModel::imageLine(const PrintJobImage& image) {
  return lastPathComponent(image.filePath) + separator + sizeInInches(image) + separator + shortHash(image);
}

std::string PrintHistoryModel::statusText(const std::string& status) {
  if (status == "queued") return "Queued";
  if (status == "printing") return "Printing\xE2\x80\xA6";
  if (status == "failed") return "Failed";
  if (status == "draft") return "Saved";
  return "Printed";
}

// The text of one list cell by column key; an unknown key gives empty text.
std::string PrintHistoryModel::jobText(const PrintJobRecord& job, const std::string& key) {
  if (key == "date") return formatDate(job.createdAt);
  if (key == "job") return job.jobName.value_or("Untitled");
  if (key == "email") return job.clientEmail.value_or("");
  if (key == "client") return job.clientName.value_or("");
  if (key == "lastname") return job.clientLastName.value_or("");
  if (key == "firstname") return job.clientFirstName.value_or("");
  if (key == "paper") return job.paperSize.value_or("");
  if (key == "images") return std::to_string(job.imageCount);
  if (key == "status") return statusText(job.status);
  return "";
}

std::string PrintHistoryModel::imageText(const PrintJobImage& image, const std::string& key) {
  if (key == "name") return lastPathComponent(image.filePath);
  if (key == "path") return image.filePath;
  if (key == "info") {
    auto text = sizeInInches(image);
    // A scale of 85 adds "85%" after the size.
    if (image.scale) text += platform::formatC("  \xC2\xB7  %.0f%%", *image.scale);
    return text;
  }
  if (key == "hash") return shortHash(image);
  return "";
}

std::optional<std::string> PrintHistoryModel::labelTooltip(std::int64_t label) const {
  if (label < 1) return std::nullopt;
  return ColorLabelStore::name(label, defaults_);
}

// Saves the job's name and notes first and then the client card. If either write fails the method
// stops without a reload, so the edited texts are not replaced by stored ones.
void PrintHistoryModel::humanFieldsChanged(const std::string& jobName, const std::string& notes,
                                           const ClientFields& client) {
  const auto* job = selectedJob();
  if (!job || !job->id) return;
  const auto jobID = *job->id;
  auto jobs = store();
  if (!jobs) {
    // Without a store nothing can be saved; the reload puts that reason in the detail pane.
    reload(true);
    return;
  }
  try {
    jobs->setName(jobName, notes, jobID);
  } catch (const std::exception& error) {
    trace("human-field update failed: ", error);
    return;
  }
  ClientRecord card;
  try {
    // The stored card is the starting point so that fields not edited here, such as contact and
    // its own notes, are written back unchanged.
    card = jobs->client(jobID).value_or(ClientRecord{});
  } catch (const std::exception&) {
    card = ClientRecord{};
  }
  card.firstName = client.firstName;
  card.lastName = client.lastName;
  card.business = client.business;
  card.email = client.email;
  card.phone = client.phone;
  card.address = client.address;
  // Every field of the card is always shown, so the client field is the
  // card's name; the stored name still follows business, then person.
  card.name = client.client;
  try {
    jobs->saveClient(card, jobID);
  } catch (const std::exception& error) {
    trace("human-field update failed: ", error);
    return;
  }
  reload(true);
}

// Turns over the state shown in the list, not one read afresh from the store; a job that is not
// listed becomes a favourite.
void PrintHistoryModel::toggleFavorite(std::int64_t jobID) {
  bool favorite = true;
  for (const auto& job : jobs_) {
    if (job.id == jobID) {
      favorite = !job.isFavorite;
      break;
    }
  }
  if (auto jobs = store()) {
    try {
      jobs->setFavorite(favorite, jobID);
    } catch (const std::exception& error) {
      trace("setFavorite failed: ", error);
    }
  }
  // Runs after a failed write too, so the list goes back to the stored state.
  reload(true);
}

void PrintHistoryModel::setColorLabel(std::int64_t label, std::int64_t jobID) {
  if (auto jobs = store()) {
    try {
      jobs->setColorLabel(label, jobID);
    } catch (const std::exception& error) {
      trace("setColorLabel failed: ", error);
    }
  }
  reload(true);
}

void PrintHistoryModel::renameColors(const std::vector<std::string>& names) {
  // names[0] belongs to label 1. Names beyond the seventh are ignored, and a shorter list leaves
  // the remaining labels alone.
  for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(ColorLabelStore::count); ++i)
    ColorLabelStore::setName(names[i], static_cast<std::int64_t>(i) + 1, defaults_);
  reload(true);
}

std::string PrintHistoryModel::deleteConfirmation() const {
  const auto* job = selectedJob();
  const auto name = job && job->jobName ? *job->jobName : std::string("this job");
  return "Delete \xE2\x80\x9C" + name + "\xE2\x80\x9D from history?";
}

void PrintHistoryModel::deleteSelected() {
  const auto* job = selectedJob();
  if (!job || !job->id) return;
  if (auto jobs = store()) {
    try {
      jobs->deleteJob(*job->id);
    } catch (const std::exception& error) {
      trace("delete failed: ", error);
    }
  }
  // The selection is not carried over by id, so the row number stays and the next job moves into
  // it: deleting row 1 of three selects the former row 2. After deleting the last row the number
  // is out of range and nothing is selected.
  reload(false);
}

void PrintHistoryModel::reopenSelected() {
  const auto* job = selectedJob();
  if (!job || !job->id) return;
  std::vector<PrintJobImage> images;
  if (auto jobs = store()) {
    try {
      images = jobs->images(*job->id);
    } catch (const std::exception& error) {
      trace("reopen failed: ", error);
      // If the images cannot be read, the job is not handed on.
      return;
    }
  }
  if (links_.reopen) links_.reopen(*job, images);
}

// Does nothing unless the model was made with the batch queue on. The job is queued as a copy, so
// the history entry stays.
void PrintHistoryModel::addSelectedToQueue() {
  if (!batchQueue_) return;
  const auto* job = selectedJob();
  if (!job || !job->id) return;
  if (auto jobs = store()) {
    try {
      jobs->enqueueCopy(*job->id);
    } catch (const std::exception& error) {
      trace("add to queue failed: ", error);
      // A failed copy does not bring up the queue, where the job would be missing.
      return;
    }
  }
  if (links_.showQueue) links_.showQueue();
}

}  // namespace app
