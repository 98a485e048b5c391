#include "VelinorApp/Diagnostics/VLNLog.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

namespace app {
namespace {

constexpr VLNLogCategory allCategories[] = {VLNLogCategory::linearization, VLNLogCategory::measurement,
                                            VLNLogCategory::exportCategory, VLNLogCategory::app,
                                            VLNLogCategory::ui};

platform::LogLevel systemLogLevel(VLNLogLevel level) {
  switch (level) {
    case VLNLogLevel::debug: return platform::LogLevel::debug;
    case VLNLogLevel::info: return platform::LogLevel::info;
    case VLNLogLevel::defaultLevel: return platform::LogLevel::notice;
    case VLNLogLevel::error: return platform::LogLevel::error;
    case VLNLogLevel::fault: return platform::LogLevel::fault;
  }
  return platform::LogLevel::notice;
}

std::uintmax_t fileSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uintmax_t>(info.st_size);
}

// O_APPEND creates a missing file and keeps concurrent appends whole.
bool appendBytes(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  return written;
}

// A file's text when it is UTF-8; nothing for a missing, unreadable or
// undecodable file.
std::string utf8Contents(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  try {
    std::string text = platform::readFileText(*path);
    return platform::isValidUTF8(text) ? text : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

struct VLNLog::Sink {
  std::map<VLNLogCategory, platform::SystemLog> logsByCategory;
  std::optional<std::filesystem::path> currentFileURL;
  std::optional<std::filesystem::path> rotatedFileURL;

  void write(const std::string& line, VLNLogCategory category, VLNLogLevel level) {
    if (auto found = logsByCategory.find(category); found != logsByCategory.end()) {
      found->second.write(systemLogLevel(level), line);
    } else {
      platform::SystemLog(logSubsystem, std::string(rawValue(category))).write(systemLogLevel(level), line);
    }
    if (level < diskMinimumLevel) return;
    appendToFile(line);
  }

  bool appendToFile(const std::string& line) {
    if (!currentFileURL) return false;
    rotateIfNeeded(fileSize(*currentFileURL));
    if (!platform::isValidUTF8(line)) return false;
    std::string bytes = line;
    bytes += '\n';
    return appendBytes(*currentFileURL, bytes);
  }

  void rotateIfNeeded(std::uintmax_t currentSize) {
    if (currentSize < maxFileBytes || !currentFileURL || !rotatedFileURL) return;
    // Failures are ignored: the next append simply goes on with the old file.
    ::unlink(rotatedFileURL->c_str());
    ::rename(currentFileURL->c_str(), rotatedFileURL->c_str());
  }

  std::string breadcrumbsText(std::size_t maxBytes) const {
    std::string text = utf8Contents(rotatedFileURL) + utf8Contents(currentFileURL);
    if (text.empty()) return "(no breadcrumbs on disk)";
    if (text.size() <= maxBytes) return text;
    std::string tail = text.substr(text.size() - maxBytes);
    // A cut inside a character gives the whole text rather than a broken one.
    return platform::isValidUTF8(tail) ? tail : text;
  }
};

VLNLog& VLNLog::shared() {
  // Never destroyed: threads may still log while the process exits.
  static VLNLog* const instance = new VLNLog(logsFolderURL());
  return *instance;
}

VLNLog::VLNLog(std::optional<std::filesystem::path> logsFolder, const platform::Clock& clock)
    : clock_(&clock),
      sink_(std::make_shared<Sink>()),
      queue_(std::make_unique<platform::DispatchQueue>(std::string(logSubsystem) + ".VLNLog")) {
  for (auto category : allCategories)
    sink_->logsByCategory.emplace(category, platform::SystemLog(logSubsystem, std::string(rawValue(category))));
  if (logsFolder) {
    sink_->currentFileURL = *logsFolder / "breadcrumbs.log";
    sink_->rotatedFileURL = *logsFolder / "breadcrumbs.1.log";
  }
}

VLNLog::~VLNLog() {
  // Queued writes hold only a weak reference, so they find the sink gone.
  sink_.reset();
  queue_.reset();
}

void VLNLog::log(VLNLogLevel level, VLNLogCategory category, std::string_view message) noexcept {
  try {
    std::string line = platform::formatLogTimestamp(clock_->now());
    line += " | ";
    line += logLevelWord(level);
    line += " | ";
    line += rawValue(category);
    line += " | ";
    line += message;
    queue_->async([weakSink = std::weak_ptr<Sink>(sink_), line = std::move(line), category, level] {
      auto sink = weakSink.lock();
      if (!sink) return;
      try {
        sink->write(line, category, level);
      } catch (...) {
        // The system log and the file are best effort; the caller is long gone.
      }
    });
  } catch (...) {
    // Out of memory or no worker thread: the line is lost, the caller goes on.
  }
}

std::string VLNLog::breadcrumbsText(std::size_t maxBytes) {
  return queue_->sync([&] { return sink_->breadcrumbsText(maxBytes); });
}

void VLNLog::waitUntilWritten() {
  queue_->sync([] {});
}

const std::optional<std::filesystem::path>& VLNLog::currentFileURL() const { return sink_->currentFileURL; }
const std::optional<std::filesystem::path>& VLNLog::rotatedFileURL() const { return sink_->rotatedFileURL; }

}  // namespace app
