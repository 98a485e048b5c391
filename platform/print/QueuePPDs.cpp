#include "platform/print/QueuePPDs.hpp"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <system_error>

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/Printers.hpp"

namespace platform {
namespace {

void refuseIfTooLarge(const std::filesystem::path& path, const std::string& queue) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > maximumPPDBytes)
    throw PrintError(PrintError::Kind::tooLarge, "The PPD of \"" + queue + "\" is larger than 16 MiB.");
}

// One private folder per process for the server's copies; made again when a
// test's temporary folder has gone. It goes when the process ends: the
// copies are read while printing (cupsfilter takes their path), and a
// folder per launch would pile up in the temporary directory. Its lock lets
// a later launch remove it when this process was killed.
struct DownloadFolder {
  std::mutex lock;
  std::unique_ptr<LockedTemporaryFolder> folder;
  pid_t owner = 0;
  ~DownloadFolder() {
    // A forked child that exits normally leaves its parent's folder alone.
    if (owner != ::getpid()) (void)folder.release();
  }
};

std::filesystem::path downloadFolder() {
  static DownloadFolder downloads;
  std::lock_guard guard(downloads.lock);
  std::error_code ec;
  if (!downloads.folder || !std::filesystem::is_directory(downloads.folder->path(), ec)) {
    downloads.folder.reset();
    downloads.folder = std::make_unique<LockedTemporaryFolder>(LockedTemporaryFolder::make(downloadFolderPrefix));
    downloads.owner = ::getpid();
  }
  return downloads.folder->path();
}

std::optional<QueuePPD> fromServer(const std::string& queue) {
  std::filesystem::path target = downloadFolder() / (queue + ".ppd");
  std::string buffer = target.string();
  std::vector<char> name(buffer.begin(), buffer.end());
  name.resize(buffer.size() + 1024, '\0');
  time_t modified = 0;
  // CUPS marks its PPD calls deprecated; queues on Debian 12 still are PPD queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  http_status_t status = cupsGetPPD3(CUPS_HTTP_DEFAULT, queue.c_str(), &modified, name.data(), name.size());
#pragma GCC diagnostic pop
  if (status != HTTP_STATUS_OK) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    return std::nullopt;
  }
  std::filesystem::path written(name.data());
  refuseIfTooLarge(written, queue);
  QueuePPD ppd{queue, readFile(written, fileKinds::ppd), written, true};
  return ppd;
}

}  // namespace

std::optional<QueuePPD> ppdForQueue(const std::string& queue) {
  checkQueueName(queue);
  std::filesystem::path local = DriverRoots::current().cupsPPDFolder / (queue + ".ppd");
  std::error_code ec;
  if (std::filesystem::is_regular_file(local, ec) && ::access(local.c_str(), R_OK) == 0) {
    refuseIfTooLarge(local, queue);
    try {
      return QueuePPD{queue, readFile(local, fileKinds::ppd), local, false};
    } catch (const Error&) {
      // Fall through to the server's copy.
    }
  }
  return fromServer(queue);
}

std::vector<QueuePPD> ppdsOfAllQueues() {
  std::vector<QueuePPD> ppds;
  for (const Printer& printer : listPrinters()) {
    try {
      if (auto ppd = ppdForQueue(printer.queue)) ppds.push_back(std::move(*ppd));
    } catch (const PrintError&) {
      // A queue name the server allows but a path may not hold, or an oversized PPD.
    }
  }
  return ppds;
}

std::vector<QueuePPD> ppdsOfListedQueues() {
  std::vector<QueuePPD> ppds;
  std::vector<std::filesystem::path> entries;
  try {
    entries = listDirectory(DriverRoots::current().cupsPPDFolder);
  } catch (const Error&) {
    return ppds;
  }
  for (const std::filesystem::path& entry : entries) {
    const std::string fileName = entry.filename().string();
    if (fileName.size() <= 4 || !fileName.ends_with(".ppd")) continue;
    try {
      if (auto ppd = ppdForQueue(fileName.substr(0, fileName.size() - 4))) ppds.push_back(std::move(*ppd));
    } catch (const Error&) {
      // Not a queue name, or an oversized PPD: as a file that cannot be read.
    }
  }
  return ppds;
}

}  // namespace platform
