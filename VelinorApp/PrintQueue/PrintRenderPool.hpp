#pragma once
// Pre-renders queued sheets into raw streams of the two RIP drivers. The
// stateless half below answers which driver makes a printer's stream, with
// which options and curves, under which key, and runs the converter-to-RIP
// pipeline; the same inputs always give the same answers, because the key is
// computed both when a job is rendered and when the worker asks for it.
#include "VelinorApp/Printers/PrinterDriverKind.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "platform/print/PrintInfo.hpp"

#include "VelinorApp/PrintQueue/PrintJobRecord.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace shared {
class SorvaneDatabase;
}

namespace app {

// The pool half: one shared pool whose serial scheduler owns the in-flight
// map and runs kicks, purges, passes and discards; renders run on a
// concurrent utility queue. Store and file errors inside it are ignored.
class PrintRenderPool {
 public:
  static constexpr const char* didChangeNotification = "SorvanePrintRenderPoolDidChange";
  static constexpr const char* enabledKey = "SorvanePrerenderEnabled";
  static constexpr const char* quadToneRIPKey = "SorvanePrerenderQuadToneRIP";
  static constexpr const char* maxParallelKey = "SorvanePrerenderMaxParallel";
  static constexpr const char* cacheGBKey = "SorvanePrerenderCacheGB";

  // What the worker does with a queued job.
  struct Disposition {
    enum class Case { ready, failed, notApplicable, rendering };
    Case kind = Case::notApplicable;
    std::filesystem::path stream;  // ready
    std::string queueID;           // ready
    std::string reason;            // failed
    static Disposition ready(std::filesystem::path stream, std::string queue) {
      return {Case::ready, std::move(stream), std::move(queue), {}};
    }
    static Disposition failed(std::string reason) { return {Case::failed, {}, {}, std::move(reason)}; }
    static Disposition rendering() { return {Case::rendering, {}, {}, {}}; }
    friend bool operator==(const Disposition&, const Disposition&) = default;
  };

  // Which driver makes a queue's raw stream.
  struct Target {
    PrinterDriverKind kind;  // sorvaneRIP or quadToneRIP only
    std::string queueID;
    std::filesystem::path filterURL;
    std::filesystem::path ppdURL;  // a copy this user can read
    friend bool operator==(const Target&, const Target&) = default;
  };

  // No message: the stream is done. With one, fallback tells whether the job
  // can still print the normal way (false: the RIP refused the page).
  struct PipelineOutcome {
    std::optional<std::string> message;
    bool fallback = true;
    bool done() const { return !message; }
    friend bool operator==(const PipelineOutcome&, const PipelineOutcome&) = default;
  };

  static std::optional<Target> target(const platform::PrintInfo& printInfo);
  // Sorted "key=value" texts: the driver settings that travel as one word,
  // then the paper as media=Custom.WxH.
  static std::vector<std::string> mediaOptions(const platform::PrintInfo& printInfo);
  // The curve files the driver will apply, existing or not. A setting that
  // is not one plain file name inside the queue's curve folder names none.
  static std::vector<std::filesystem::path> curveFiles(const PrinterDriverKind& kind, const std::string& queue,
                                                       const platform::PrintInfo& printInfo);
  // 64 lower-case hex digits over everything the stream depends on.
  static std::string renderKey(const Target& target, const platform::PrintInfo& printInfo, int bitsPerComponent,
                               PixelColorMode pixelColorMode);
  // cupsfilter into the target's filter into `stream`; blocks until both end
  // (or the deadline kills them). Deletes nothing.
  static PipelineOutcome runPipeline(const std::filesystem::path& pdf, const std::filesystem::path& stream,
                                     const std::vector<std::string>& options, const Target& target,
                                     std::int64_t jobID, const std::string& title,
                                     const std::filesystem::path& temporaryFolder,
                                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // 0 when the attributes cannot be read.
  static std::uint64_t fileSize(const std::filesystem::path& path);

  static std::string pixelColorModeName(PixelColorMode mode);

  // Everything outside the pool; tests replace parts.
  struct Services {
    std::function<std::shared_ptr<shared::SorvaneDatabase>()> database;
    // The feature set's batchQueue flag; the product leaves it clear.
    std::function<bool()> batchQueue;
    // None when the user's caches folder cannot be found.
    std::function<std::optional<std::filesystem::path>()> cacheFolder;
    std::function<std::optional<Target>(const platform::PrintInfo&)> target;
    std::function<std::string(const Target&, const platform::PrintInfo&, int bits, PixelColorMode)> renderKey;
    // The sheet rendered at 720 ppi and written as a one-page PDF of the
    // paper's size; false when either fails. Installed by the window layer.
    std::function<bool(const SheetDocument&, const platform::PrintInfo&, const std::filesystem::path& pdf)> renderPDF;
    std::function<PipelineOutcome(const std::filesystem::path& pdf, const std::filesystem::path& stream,
                                  const std::vector<std::string>& options, const Target&, std::int64_t jobID,
                                  const std::string& title, const std::filesystem::path& temporaryFolder)>
        pipeline;
    std::function<unsigned()> processorCount;
    // Posted on the main queue after every change of a job's render columns.
    std::function<void()> didChange;
  };
  static Services defaultServices();

  // The caches folder's "Velinor/PrintRenderCache"; none when there is no
  // caches folder. Each pipeline runs in a folder of its own in its "tmp".
  static std::optional<std::filesystem::path> defaultCacheFolder();
  static constexpr const char* runFolderPrefix = "job-";
  // Removes the pipelines' folders in the cache folder's "tmp" that no
  // running process holds (a copy killed mid-render); returns how many.
  static int removeAbandonedRunFolders(const std::filesystem::path& cacheFolder);

  explicit PrintRenderPool(Services services = defaultServices());
  ~PrintRenderPool();
  PrintRenderPool(const PrintRenderPool&) = delete;
  PrintRenderPool& operator=(const PrintRenderPool&) = delete;
  static PrintRenderPool& shared();
  // The feature set's batchQueue flag as the shell set it; clear until then.
  static void setBatchQueue(bool on);
  static bool batchQueue();
  // Installs the sheet-to-PDF step into the shared pool.
  static void setRenderPDF(decltype(Services::renderPDF) renderPDF);

  // Returns at once; nothing while disabled or the batch queue is off.
  void kick();
  // On the caller's thread; touches no field of the pool.
  Disposition disposition(const PrintJobRecord& job, const platform::PrintInfo& printInfo,
                          const SheetDocument& document) const;
  void discardStream(std::int64_t jobID);
  // Waits until the scheduler and every render are done (tests, quitting).
  void waitUntilIdle();

  bool isEnabled() const;
  int maxParallel() const;
  // SorvanePrerenderCacheGB in bytes: 8 GiB below 1, saturated where it
  // would not fit in 64 bits.
  std::int64_t cacheLimitBytes() const;
  static std::uint64_t cacheSize(const std::filesystem::path& folder);
  // "job-" + id + extension directly inside the cache folder, when `stored`
  // names exactly that; the pool deletes nothing else of a shared store.
  static std::optional<std::filesystem::path> ownedFile(const std::filesystem::path& cacheFolder,
                                                        std::int64_t jobID, const std::string& stored);

 private:
  void purge();
  void scheduleRenders();
  bool admits(double cost) const;
  void render(const PrintJobRecord& job, std::int64_t id, const platform::PrintInfo& printInfo, const Target& target);
  void markSkipped(std::int64_t id, const std::string& reason);
  void changed();

  Services services_;
  std::map<std::int64_t, double> active_;    // scheduler only
  std::set<std::int64_t> triedSinceKick_;    // scheduler only
  platform::DispatchQueue scheduler_;
  platform::DispatchQueue renders_;
  std::shared_ptr<platform::DispatchGroup> inFlight_;
};

}  // namespace app
