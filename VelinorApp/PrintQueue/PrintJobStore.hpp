#pragma once
#include "VelinorApp/PrintQueue/ClientRecord.hpp"
#include "VelinorApp/PrintQueue/PrintJobArchive.hpp"
#include "VelinorApp/PrintQueue/PrintJobImage.hpp"
#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "platform/core/Clock.hpp"
#include "shared/database/SorvaneDatabase.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Every statement on the jobs, job_images and clients tables of the shared
// store. It holds nothing but the database, so callers make one per use on
// any thread; the database's queue serialises the statements, and each
// transaction runs whole on it. Every operation throws the database's
// SorvaneDatabaseError unchanged; a missing row is an answer, not an error.
class PrintJobStore {
 public:
  struct RenderRow {
    std::int64_t id = 0;
    std::string status;
    std::optional<std::string> renderState;
    std::optional<std::string> path;
    friend bool operator==(const RenderRow&, const RenderRow&) = default;
  };

  struct ImportCounts {
    std::int64_t imported = 0;
    std::int64_t skipped = 0;
    friend bool operator==(const ImportCounts&, const ImportCounts&) = default;
  };

  explicit PrintJobStore(std::shared_ptr<shared::SorvaneDatabase> database,
                         const platform::Clock& clock = platform::Clock::system());

  const std::shared_ptr<shared::SorvaneDatabase>& database() const { return database_; }

  // Writing jobs. insert runs insertRows in one transaction and returns the
  // job with its new id; insertRows is for callers already in a transaction.
  PrintJobRecord insert(const PrintJobRecord& job, const std::vector<PrintJobImage>& images);
  std::int64_t insertRows(const PrintJobRecord& job, const std::vector<PrintJobImage>& images);
  std::int64_t findOrCreateClient(const std::string& name);
  // The copy and its place at the back of the queue in one transaction; none
  // (and nothing written) when the source job does not exist.
  std::optional<std::int64_t> enqueueCopy(std::int64_t jobID);
  void deleteJob(std::int64_t jobID);

  // Queue.
  void enqueue(std::int64_t jobID, bool atFront);
  std::optional<PrintJobRecord> claimNextQueued();
  // The claim alone, so a caller whose read-back fails can requeue the id.
  std::optional<std::int64_t> claimNextQueuedID();
  std::optional<PrintJobRecord> job(std::int64_t jobID);
  void markDone(std::int64_t jobID);
  void markFailed(std::int64_t jobID, const std::string& reason);
  void requeue(std::int64_t jobID);
  void removeFromQueue(std::int64_t jobID);
  void failInterruptedJobs();
  std::vector<PrintJobRecord> queueJobs();
  std::int64_t queuedCount();

  // History.
  std::vector<PrintJobRecord> searchJobs(const std::optional<std::string>& text);
  // The first `count` jobs of the same search in the same order: what a
  // window shows before the whole list has been read.
  std::vector<PrintJobRecord> searchJobsFirst(const std::optional<std::string>& text, std::size_t count);
  // The statement of both, without the LIMIT of the first; when matching, each
  // of its ten parameters takes the same "%text%".
  static std::string searchSQL(bool matching);
  void setName(const std::optional<std::string>& name, const std::optional<std::string>& notes, std::int64_t jobID);
  void setFavorite(bool favorite, std::int64_t jobID);
  void setColorLabel(std::int64_t label, std::int64_t jobID);
  std::vector<PrintJobImage> images(std::int64_t jobID);
  std::optional<ClientRecord> client(std::int64_t jobID);
  void saveClient(const ClientRecord& card, std::int64_t jobID);

  // Thumbnail back-fill.
  std::vector<PrintJobRecord> jobsWithoutSheetThumbnail();
  void setSheetThumbnail(const std::vector<std::uint8_t>& bytes, std::int64_t jobID);
  std::vector<PrintJobImage> imagesWithoutThumbnail();
  void setThumbnail(const std::vector<std::uint8_t>& bytes, std::int64_t imageID);

  // Archive. Export reads the jobs of searchJobs(matching) with their cards
  // and images; colour-label names are the caller's. Import refuses a newer
  // format (migrationFailed) before any job, skips jobs already stored
  // (same millisecond, source app and name) and writes each job with its
  // client card in one transaction; on an error the jobs before it stay, and
  // `progress` (when given) holds the counts so far.
  PrintJobArchive exportArchive(const std::optional<std::string>& matching, const std::string& exportedBy);
  ImportCounts importArchive(const PrintJobArchive& archive, ImportCounts* progress = nullptr);

  // Render columns.
  std::vector<PrintJobRecord> jobsAwaitingRender();
  void setRenderState(const std::optional<std::string>& state, const std::optional<std::string>& streamPath,
                      const std::optional<std::string>& key, const std::optional<std::string>& error,
                      std::int64_t jobID);
  void clearRenderState(std::int64_t jobID);
  std::vector<RenderRow> renderRows();

 private:
  // The bodies of the transactional operations, for use inside a transaction.
  void enqueueHere(std::int64_t jobID, bool atFront);
  void saveClientHere(const ClientRecord& card, std::int64_t jobID);
  // Whether a card of that name (in any letter case) exists.
  bool clientNamed(const std::string& name);
  // Sets only the contact fields that are empty on the job's card.
  void fillEmptyClientFields(const ClientRecord& card, std::int64_t jobID);
  bool isArchivedJobStored(const PrintJobArchive::ArchivedJob& job);
  std::vector<PrintJobRecord> searchedJobs(const std::optional<std::string>& text, std::optional<std::size_t> count);
  // roomForAll: sized for every job first, for lists that may hold them all.
  std::vector<PrintJobRecord> jobs(const std::string& sql, const std::vector<shared::SQLValue>& bindings,
                                   bool roomForAll = false);
  std::vector<PrintJobImage> imageRows(const std::string& sql, const std::vector<shared::SQLValue>& bindings);

  std::shared_ptr<shared::SorvaneDatabase> database_;
  const platform::Clock& clock_;
};

}  // namespace app
