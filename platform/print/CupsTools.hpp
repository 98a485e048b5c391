#pragma once
// The CUPS command-line tools, each started by its absolute path with an
// argument vector (never a shell) under LC_ALL=C and LANG=C, so replies such
// as lp's "request id is" are read in one language. Every run has a deadline
// (defaults below, overridable); a run that misses it is killed and reported
// as timed out, never as success.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Process.hpp"

namespace platform {

struct CupsToolPaths {
  std::filesystem::path lp = "/usr/bin/lp";
  std::filesystem::path lpstat = "/usr/bin/lpstat";
  std::filesystem::path lpoptions = "/usr/bin/lpoptions";
  std::filesystem::path lpadmin = "/usr/sbin/lpadmin";
  std::filesystem::path lpinfo = "/usr/sbin/lpinfo";
  std::filesystem::path cupsfilter = "/usr/sbin/cupsfilter";
};

struct CupsToolTimeouts {
  std::chrono::milliseconds lp{60'000};
  std::chrono::milliseconds lpstat{15'000};
  std::chrono::milliseconds lpoptions{15'000};
  std::chrono::milliseconds lpadmin{120'000};
  std::chrono::milliseconds lpinfo{30'000};  // lpinfo's own search is 5 s
  std::chrono::milliseconds pipeline{600'000};
};

// One finished (or failed) tool run.
struct ToolRun {
  bool started = false;
  std::string startError;  // why it could not be started
  bool timedOut = false;
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
  bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

struct RawSubmission {
  ToolRun run;
  // lp's request id ("keep-12"); absent when lp gave none or its output was
  // not UTF-8. Acceptance is not completion: follow it with jobState.
  std::optional<std::string> requestID;
  // lp's standard error without lp's own "program: " before each line,
  // trimmed: the refusal text of a submission lp did not accept.
  std::string refusal;
  bool accepted() const { return run.succeeded(); }
};

struct QueueDevice {
  std::string queue;
  std::string deviceURI;  // as lpstat writes it (a file: device loses "file:")
  bool operator==(const QueueDevice&) const = default;
};

// One block of lpinfo -l -v.
struct FoundDevice {
  std::string uri;
  std::map<std::string, std::string> fields;  // "class", "info", "make-and-model", "device-id", "location"
  bool operator==(const FoundDevice&) const = default;
};

// cupsfilter's output into a filter, that one's into a file; both standard
// errors read while they run; one deadline for the two.
struct FilterPipelineRequest {
  std::vector<std::string> converterArguments;  // for CupsToolPaths::cupsfilter
  std::filesystem::path filter;                 // absolute; argument zero is this path
  std::vector<std::string> filterArguments;
  std::map<std::string, std::string> environmentAdditions;
  std::filesystem::path streamFile;  // created empty, then written by the filter
  std::optional<std::chrono::milliseconds> timeout;  // default CupsToolTimeouts::pipeline
};

struct FilterPipelineResult {
  bool started = false;
  std::string startError;  // a process that could not start, or the stream file not made
  bool streamFileCreated = false;
  bool timedOut = false;
  int converterStatus = -1;
  int filterStatus = -1;
  std::string converterError;
  std::string filterError;
};

class CupsTools {
 public:
  explicit CupsTools(CupsToolPaths paths = {}, CupsToolTimeouts timeouts = {});

  // "key=value" for one -o argument. Throws PrintError for a key that is not
  // letters, digits, "-", "_", "." (invalidOptionKey) or a NUL in the value;
  // a value with blanks, quotes or backslashes is quoted as cupsParseOptions
  // reads it, so one setting never becomes two options.
  static std::string optionArgument(const std::string& key, const std::string& value);

  // Standard error of a tool without the "program: " it puts before its
  // lines (the path it was started by, or its file name), trimmed.
  static std::string withoutProgramPrefix(const std::string& standardError, const std::filesystem::path& program);

  // lp -d Q -o raw -t T file. Throws PrintError for a bad queue name or a
  // relative file.
  RawSubmission submitRaw(const std::string& queue, const std::string& title,
                          const std::filesystem::path& file) const;
  // lp -d Q -t T -o k=v … file: a document the queue's filters convert.
  // options are "key=value" texts, each checked as optionArgument checks it.
  // Throws PrintError for a bad queue name, option or a relative file.
  RawSubmission submitDocument(const std::string& queue, const std::string& title,
                               const std::vector<std::string>& options, const std::filesystem::path& file) const;
  // lpstat -o (and -W completed -o): the first words that hold a "-", which
  // are request ids. Absent when lpstat could not run, timed out, exited
  // non-zero (the server unreachable) or wrote text that is not UTF-8.
  std::optional<std::set<std::string>> activeRequestIDs() const;
  std::optional<std::set<std::string>> completedRequestIDs() const;
  // lpstat -v; absent unless lpstat succeeded with UTF-8 output.
  std::optional<std::vector<QueueDevice>> queueDevices() const;
  // lpoptions -p Q -o k=v …: the queue's defaults for this user.
  ToolRun setQueueDefaults(const std::string& queue,
                           const std::vector<std::pair<std::string, std::string>>& options) const;
  // lpadmin -p Q -P ppd -v uri [-L loc] -E and lpadmin -x Q, as requests so
  // they can also go to an AdministratorRunner.
  ProcessRequest addQueueRequest(const std::string& queue, const std::filesystem::path& ppd,
                                 const std::string& deviceURI, const std::string& location) const;
  ProcessRequest removeQueueRequest(const std::string& queue) const;
  ToolRun run(const ProcessRequest& request) const;
  // lpinfo --include-schemes usb,dnssd,snmp --timeout 5 -l -v; absent for
  // any exit status but 0.
  std::optional<std::vector<FoundDevice>> searchDevices() const;
  // cupsfilter -p ppd -m application/vnd.cups-raster -o opt … pdf.
  std::vector<std::string> rasterConverterArguments(const std::filesystem::path& ppd,
                                                    const std::vector<std::string>& options,
                                                    const std::filesystem::path& pdf) const;
  FilterPipelineResult runFilterPipeline(const FilterPipelineRequest& request) const;

  const CupsToolPaths& paths() const { return paths_; }
  const CupsToolTimeouts& timeouts() const { return timeouts_; }

  static std::set<std::string> parseRequestIDs(const std::string& lpstatOutput);
  static std::vector<QueueDevice> parseQueueDevices(const std::string& lpstatOutput);
  static std::vector<FoundDevice> parseFoundDevices(const std::string& lpinfoOutput);
  static std::optional<std::string> parseRequestID(const std::string& lpOutput);

 private:
  ToolRun runTool(const std::filesystem::path& program, std::vector<std::string> arguments,
                  std::chrono::milliseconds timeout) const;

  CupsToolPaths paths_;
  CupsToolTimeouts timeouts_;
};

}  // namespace platform
