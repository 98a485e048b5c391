#pragma once
// A sheet sent from a layout window, from the print panel's answer to the
// print server's end of the job. The job, not the window, writes its row and
// follows its request, so both go on once the window has closed or the
// application quits. A window observes the job only while it is shown; what
// nobody observes is logged, never shown. Used on the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/core/DispatchGroup.hpp"
#include "platform/print/PrintInfo.hpp"

namespace app {

class SheetPrintJob : public std::enable_shared_from_this<SheetPrintJob> {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void sheetSendBegan(SheetPrintJob& job, const std::string& printer) = 0;
    virtual void sheetSendProgressed(SheetPrintJob& job, const std::string& printer, double fraction) = 0;
    // The print operation ended: sent, cancelled (no error) or refused.
    virtual void sheetSendEnded(SheetPrintJob& job, const platform::PrintInfo& info, bool success,
                                const std::string& error) = 0;
    // The server stopped the job, or its printer; the job is followed on.
    virtual void sheetJobStopped(SheetPrintJob& job, const std::string& printer, const PrintRequestStop& stop) = 0;
    // The server ended the job; failure none when it printed.
    virtual void sheetJobEnded(SheetPrintJob& job, const std::string& printer,
                               const std::optional<std::string>& failure) = 0;
  };

  SheetPrintJob(SheetDocument document, std::shared_ptr<SourceImageCache> cache);

  // The observer hears the job until the token goes; a later observe
  // replaces it.
  [[nodiscard]] std::shared_ptr<void> observe(Observer& observer);
  bool isObserved() const { return observer_ != nullptr; }

  void sendBegan(const std::string& printer);
  void sendProgressed(const std::string& printer, double fraction);
  // A sheet the server took (requestID its request) gets its row, then is
  // followed to the job's end, the row marked failed when the job is aborted
  // or cancelled.
  void sendEnded(const platform::PrintInfo& info, bool success, const std::string& error,
                 std::optional<std::string> requestID);

  // Writes a row for the document without any window, off the main thread;
  // completion gets its id (none without a store or job history) on the
  // main queue.
  static void recordSheet(const SheetDocument& document, const platform::PrintInfo& info, const std::string& status,
                          std::shared_ptr<SourceImageCache> cache,
                          std::function<void(std::optional<std::int64_t>)> completion);
  // The row writes under way; a quitting application waits for them.
  static platform::DispatchGroup& rowWrites();
  // How many jobs are being followed until the server ends them.
  static int followedJobs();

 private:
  void follow(const std::string& printer, std::optional<std::int64_t> jobID, const std::string& requestID);

  SheetDocument document_;
  std::shared_ptr<SourceImageCache> cache_;
  Observer* observer_ = nullptr;
  std::uint64_t observation_ = 0;
};

}  // namespace app
