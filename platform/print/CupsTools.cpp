/*
 * Builds argument vectors for the CUPS command-line tools, runs them and turns their text output
 * into values. Single-tool calls check their inputs, go through runTool and run to reach
 * runProcess, and parse standard output only after a successful run. Queue creation and removal
 * stop at a ProcessRequest, which the caller then hands to run or to another runner. The render
 * takes a separate path: it spawns two processes joined by a pipe and supervises them itself.
 * Arguments rejected by the checks here throw PrintError before anything is started, while a tool
 * that fails is reported in the returned result.
 */
#include "platform/print/CupsTools.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/Text.hpp"
#include "platform/print/PrintError.hpp"

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace platform {
namespace {

// Plain ASCII ranges keep the answer independent of the locale. "=", blanks and quotes are outside
// the set, so a key cannot end early or run into its value.
bool isOptionKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// A NUL is refused because c_str() would hand the system a path cut off there. An absolute path
// begins with "/", so a tool cannot take it for an option either.
void checkAbsoluteFile(const std::filesystem::path& file) {
  if (!file.is_absolute() || file.native().find('\0') != std::string::npos)
    throw PrintError(PrintError::Kind::invalidArgument, "\"" + file.string() + "\" is not an absolute file path.");
}

// Arguments reach a program as C strings, so text after a NUL would be lost without an error. The
// parameter what names the value in the message.
void checkNoNul(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos)
    throw PrintError(PrintError::Kind::invalidArgument, std::string("The ") + what + " holds a NUL character.");
}

// Splits at runs of spaces and tabs, so a blank or empty line gives an empty vector and never an
// empty word.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> result;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      // The clear puts the moved-from string back into a known empty state before the next word is
      // gathered.
      if (!word.empty()) result.push_back(std::move(word)), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) result.push_back(std::move(word));
  return result;
}

// The C-locale environment on top of this process's, with extra variables.
std::vector<std::string> environmentWith(std::map<std::string, std::string> additions) {
  // emplace leaves an existing key alone, so a variable given by the caller wins over the C-locale
  // one. CupsTools::run decides the other way round.
  for (const auto& [key, value] : cLocaleEnvironment()) additions.emplace(key, value);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    // An inherited variable that is about to be replaced is dropped here, because a second entry
    // of the same name would leave it to the program which one counts.
    if (equals != std::string::npos && additions.count(text.substr(0, equals))) continue;
    entries.push_back(std::move(text));
  }
  for (const auto& [key, value] : additions) entries.push_back(key + "=" + value);
  return entries;
}

// Owns both ends of a pipe and closes whatever is still open when it goes out of scope. A failed
// creation leaves both ends at -1 and the errno value in error, so check error before using them.
struct Pipe {
  int read = -1;
  int write = -1;
  int error = 0;
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps these descriptors out of the spawned programs, apart from the copies made
    // with dup2. A stray write end inherited by the other child would hold back end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      error = errno;
      return;
    }
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    // Setting the end to -1 makes a repeated close harmless, so the destructor can follow an
    // explicit close.
    if (read >= 0) ::close(read), read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write), write = -1;
  }
};

// Starts a program in its own process group with the given descriptors as
// standard input, output and error.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& argv,
            const std::vector<std::string>& environment, int in, int out, int err, std::string& error) {
  std::vector<char*> args;
  // The pointers borrow from argv and environment, which have to stay unchanged until posix_spawn
  // returns. The const_cast only meets the signature, as posix_spawn does not modify the strings.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A negative descriptor means no input: the child reads /dev/null and sees end of file at once,
  // rather than sharing this process's standard input.
  if (in < 0) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  else posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 makes the child the leader of a new group whose id is its own pid. That is what lets
  // runFilterPipeline use kill(-pid) to reach the child's helper processes too.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  // Signal masks and ignored signals survive exec, so both are reset. With SIGPIPE at its default,
  // a converter writing to a filter that has exited is ended by the signal.
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  pid_t pid = -1;
  int status = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself, so the message is built from status and not from
  // errno.
  if (status != 0) {
    error = program.string() + ": " + std::strerror(status);
    return -1;
  }
  return pid;
}

// Folds a wait status into one number as shells do: exit code 3 gives 3, and death by SIGKILL (9)
// gives 128 + 9 = 137. -1 stands for neither case.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Keeps at most this much of a standard error; the end explains a failure.
constexpr std::size_t errorCap = 4 * 1024 * 1024;

void append(std::string& buffer, const char* data, std::size_t size) {
  buffer.append(data, size);
  // Cutting back to half the cap, not to the cap itself, avoids moving megabytes on each later
  // chunk. One byte over 4 MiB leaves the last 2 MiB, and the next cut comes only after another 2
  // MiB.
  if (buffer.size() > errorCap) buffer.erase(0, buffer.size() - errorCap / 2);
}

}  // namespace

CupsTools::CupsTools(CupsToolPaths paths, CupsToolTimeouts timeouts)
    : paths_(std::move(paths)), timeouts_(timeouts) {}

std::string CupsTools::optionArgument(const std::string& key, const std::string& value) {
  if (key.empty() || !std::all_of(key.begin(), key.end(), isOptionKeyCharacter))
    throw PrintError(PrintError::Kind::invalidOptionKey, "\"" + key + "\" is not a print option name.");
  checkNoNul(value, "option value");
  // An empty value counts as not plain and is written as key="". Other examples: media and A4 give
  // media=A4, while note and a "b" give note="a \"b\"".
  bool plain = !value.empty() && value.find_first_of(" \t\r\n\f\v'\"\\") == std::string::npos;
  if (plain) return key + "=" + value;
  std::string quoted = key + "=\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

ToolRun CupsTools::runTool(const std::filesystem::path& program, std::vector<std::string> arguments,
                           std::chrono::milliseconds timeout) const {
  return run(ProcessRequest{program, std::move(arguments), cLocaleEnvironment(), false, timeout});
}

ToolRun CupsTools::run(const ProcessRequest& request) const {
  ToolRun run;
  ProcessRequest localized = request;
  // Assignment overrides a locale variable already in the request, because the parsers here depend
  // on the C-locale wording.
  for (const auto& [key, value] : cLocaleEnvironment()) localized.environmentAdditions[key] = value;
  // A request without its own deadline gets the lpadmin one, so no run is left unlimited.
  if (!localized.timeout) localized.timeout = timeouts_.lpadmin;
  try {
    ProcessResult result = runProcess(localized);
    run.started = true;
    run.timedOut = result.timedOut;
    run.exitStatus = result.exitStatus;
    run.standardOutput = std::move(result.standardOutput);
    run.standardError = std::move(result.standardError);
  } catch (const Error& error) {
    run.startError = error.what();
  }
  return run;
}

std::optional<std::string> CupsTools::parseRequestID(const std::string& lpOutput) {
  if (!isValidUTF8(lpOutput)) return std::nullopt;
  static const std::string phrase = "request id is ";
  // Takes the first word after the phrase on the same line: "request id is keep-12 (1 file(s))"
  // gives "keep-12". If the line ends right after the phrase, the result is absent rather than a
  // word from the next line.
  auto at = lpOutput.find(phrase);
  if (at == std::string::npos) return std::nullopt;
  std::string rest = lpOutput.substr(at + phrase.size());
  auto end = rest.find('\n');
  auto found = words(rest.substr(0, end));
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::string CupsTools::withoutProgramPrefix(const std::string& standardError, const std::filesystem::path& program) {
  // The full path is tried before the bare file name, and at most one prefix is removed per line.
  // The size test below skips the bare ": " that an empty program name would produce.
  const std::string prefixes[] = {program.string() + ": ", program.filename().string() + ": "};
  std::string text;
  for (const auto& line : splitLinesLF(standardError)) {
    std::string_view rest = line;
    for (const auto& prefix : prefixes)
      if (prefix.size() > 2 && rest.starts_with(prefix)) {
        rest.remove_prefix(prefix.size());
        break;
      }
    text += (text.empty() ? "" : "\n") + std::string(rest);
  }
  return trimWhitespaceAndNewlines(text);
}

RawSubmission CupsTools::submitRaw(const std::string& queue, const std::string& title,
                                   const std::filesystem::path& file) const {
  checkQueueName(queue);
  checkNoNul(title, "job title");
  checkAbsoluteFile(file);
  RawSubmission submission;
  submission.run = runTool(paths_.lp, {"-d", queue, "-o", "raw", "-t", title, file.string()}, timeouts_.lp);
  // An accepted job may still have no requestID, when the output could not be parsed. Callers
  // should judge acceptance by accepted(), not by the id.
  if (submission.run.succeeded()) submission.requestID = parseRequestID(submission.run.standardOutput);
  else submission.refusal = withoutProgramPrefix(submission.run.standardError, paths_.lp);
  return submission;
}

RawSubmission CupsTools::submitDocument(const std::string& queue, const std::string& title,
                                        const std::vector<std::string>& options,
                                        const std::filesystem::path& file) const {
  checkQueueName(queue);
  checkNoNul(title, "job title");
  checkAbsoluteFile(file);
  std::vector<std::string> arguments{"-d", queue, "-t", title};
  for (const auto& option : options) {
    // Only the first "=" separates key from value, so "a=b=c" sets a to "b=c". Text without one is
    // sent with an empty value, unlike in rasterConverterArguments, where it becomes "true".
    const auto equals = option.find('=');
    arguments.push_back("-o");
    arguments.push_back(equals == std::string::npos ? optionArgument(option, "")
                                                    : optionArgument(option.substr(0, equals), option.substr(equals + 1)));
  }
  arguments.push_back(file.string());
  RawSubmission submission;
  submission.run = runTool(paths_.lp, arguments, timeouts_.lp);
  if (submission.run.succeeded()) submission.requestID = parseRequestID(submission.run.standardOutput);
  else submission.refusal = withoutProgramPrefix(submission.run.standardError, paths_.lp);
  return submission;
}

std::set<std::string> CupsTools::parseRequestIDs(const std::string& lpstatOutput) {
  std::set<std::string> ids;
  for (const auto& line : splitLinesLF(lpstatOutput)) {
    auto found = words(line);
    // "keep-12  user  1024" yields "keep-12". The set drops repeats and sorts the ids as text, so
    // "keep-10" comes before "keep-9".
    if (!found.empty() && found.front().find('-') != std::string::npos) ids.insert(found.front());
  }
  return ids;
}

std::optional<std::set<std::string>> CupsTools::activeRequestIDs() const {
  ToolRun run = runTool(paths_.lpstat, {"-o"}, timeouts_.lpstat);
  // Absent means the jobs are unknown, while an empty set means lpstat answered and listed none.
  // Callers must not treat the first as the second.
  if (!run.succeeded() || !isValidUTF8(run.standardOutput)) return std::nullopt;
  return parseRequestIDs(run.standardOutput);
}

std::optional<std::set<std::string>> CupsTools::completedRequestIDs() const {
  ToolRun run = runTool(paths_.lpstat, {"-W", "completed", "-o"}, timeouts_.lpstat);
  if (!run.succeeded() || !isValidUTF8(run.standardOutput)) return std::nullopt;
  return parseRequestIDs(run.standardOutput);
}

std::vector<QueueDevice> CupsTools::parseQueueDevices(const std::string& lpstatOutput) {
  std::vector<QueueDevice> devices;
  static const std::string prefix = "device for ";
  for (const auto& line : splitLinesLF(lpstatOutput)) {
    if (line.rfind(prefix, 0) != 0) continue;
    auto colon = line.find(": ", prefix.size());
    if (colon == std::string::npos) continue;
    QueueDevice device{line.substr(prefix.size(), colon - prefix.size()), trim(line.substr(colon + 2))};
    if (!device.queue.empty()) devices.push_back(std::move(device));
  }
  return devices;
}

std::optional<std::vector<QueueDevice>> CupsTools::queueDevices() const {
  ToolRun run = runTool(paths_.lpstat, {"-v"}, timeouts_.lpstat);
  if (!run.succeeded() || !isValidUTF8(run.standardOutput)) return std::nullopt;
  return parseQueueDevices(run.standardOutput);
}

ToolRun CupsTools::setQueueDefaults(const std::string& queue,
                                    const std::vector<std::pair<std::string, std::string>>& options) const {
  checkQueueName(queue);
  std::vector<std::string> arguments{"-p", queue};
  for (const auto& [key, value] : options) {
    arguments.push_back("-o");
    // optionArgument throws on the first bad key or value, and lpoptions runs only after the loop,
    // so a bad entry means none of the settings are applied.
    arguments.push_back(optionArgument(key, value));
  }
  return runTool(paths_.lpoptions, std::move(arguments), timeouts_.lpoptions);
}

ProcessRequest CupsTools::addQueueRequest(const std::string& queue, const std::filesystem::path& ppd,
                                          const std::string& deviceURI, const std::string& location) const {
  checkQueueName(queue);
  checkAbsoluteFile(ppd);
  checkNoNul(deviceURI, "device URI");
  checkNoNul(location, "location");
  std::vector<std::string> arguments{"-p", queue, "-P", ppd.string(), "-v", deviceURI};
  if (!location.empty()) arguments.insert(arguments.end(), {"-L", location});
  // The position matters to lpadmin: after -p, -E enables the queue and lets it accept jobs,
  // whereas before it the same flag asks for an encrypted connection.
  arguments.push_back("-E");
  return ProcessRequest{paths_.lpadmin, std::move(arguments), cLocaleEnvironment(), false, timeouts_.lpadmin};
}

ProcessRequest CupsTools::removeQueueRequest(const std::string& queue) const {
  checkQueueName(queue);
  return ProcessRequest{paths_.lpadmin, {"-x", queue}, cLocaleEnvironment(), false, timeouts_.lpadmin};
}

std::vector<FoundDevice> CupsTools::parseFoundDevices(const std::string& lpinfoOutput) {
  std::vector<FoundDevice> devices;
  static const std::string opener = "Device: ";
  for (const auto& line : splitLinesLF(lpinfoOutput)) {
    // Each "Device: " line opens a new entry, and the "key = value" lines after it belong to that
    // entry until the next opener.
    if (line.rfind(opener, 0) == 0) {
      std::string rest = line.substr(opener.size());
      // "Device: uri = usb://…"; older tools wrote the URI alone.
      if (rest.rfind("uri = ", 0) == 0) rest = rest.substr(6);
      devices.push_back(FoundDevice{trim(rest), {}});
      continue;
    }
    // Attribute lines ahead of the first device have no owner and are skipped, which also keeps
    // back() below valid.
    if (devices.empty()) continue;
    auto equals = line.find(" = ");
    if (equals == std::string::npos) continue;
    std::string key = trim(line.substr(0, equals));
    // The line was split at its first " = ", so the value may contain another one. It is stored
    // untrimmed, and a repeated key keeps the last value.
    if (!key.empty()) devices.back().fields[key] = line.substr(equals + 3);
  }
  return devices;
}

std::optional<std::vector<FoundDevice>> CupsTools::searchDevices() const {
  ToolRun run = runTool(paths_.lpinfo, {"--include-schemes", "usb,dnssd,snmp", "--timeout", "5", "-l", "-v"},
                        timeouts_.lpinfo);
  if (!run.succeeded() || !isValidUTF8(run.standardOutput)) return std::nullopt;
  return parseFoundDevices(run.standardOutput);
}

std::vector<std::string> CupsTools::rasterConverterArguments(const std::filesystem::path& ppd,
                                                             const std::vector<std::string>& options,
                                                             const std::filesystem::path& pdf) const {
  checkAbsoluteFile(ppd);
  checkAbsoluteFile(pdf);
  std::vector<std::string> arguments{"-p", ppd.string(), "-m", "application/vnd.cups-raster"};
  for (const auto& option : options) {
    auto equals = option.find('=');
    std::string key = option.substr(0, equals);
    arguments.push_back("-o");
    // An option without "=" is a switch here: "landscape" becomes landscape=true.
    arguments.push_back(equals == std::string::npos ? optionArgument(key, "true")
                                                    : optionArgument(key, option.substr(equals + 1)));
  }
  arguments.push_back(pdf.string());
  return arguments;
}

// Runs cupsfilter and the filter side by side, reading both error streams until they close and
// then collecting both exit statuses. Invalid paths throw, while later failures are reported in
// the result. started becomes true only when both processes run, and the two statuses must be
// checked separately.
FilterPipelineResult CupsTools::runFilterPipeline(const FilterPipelineRequest& request) const {
  FilterPipelineResult result;
  checkAbsoluteFile(request.filter);
  checkAbsoluteFile(request.streamFile);
  auto environment = environmentWith(request.environmentAdditions);

  // An existing file is emptied. From here on the file exists even if the render fails, which
  // streamFileCreated tells the caller.
  int stream = ::open(request.streamFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (stream < 0) {
    result.startError = "could not create the stream file";
    return result;
  }
  result.streamFileCreated = true;
  Pipe raster, converterErr, filterErr;
  for (const Pipe* pipe : {&raster, &converterErr, &filterErr})
    if (pipe->error != 0) {
      ::close(stream);
      result.startError = std::string("could not start the render: ") + std::strerror(pipe->error);
      return result;
    }

  std::vector<std::string> filterArgv{request.filter.string()};
  filterArgv.insert(filterArgv.end(), request.filterArguments.begin(), request.filterArguments.end());
  std::vector<std::string> converterArgv{paths_.cupsfilter.string()};
  converterArgv.insert(converterArgv.end(), request.converterArguments.begin(), request.converterArguments.end());

  std::string error;
  // The reading side starts first, so if it cannot start, the converter is never launched. The
  // filter simply waits on its input until the converter writes.
  pid_t filter = spawn(request.filter, filterArgv, environment, raster.read, stream, filterErr.write, error);
  pid_t converter = -1;
  if (filter > 0)
    converter = spawn(paths_.cupsfilter, converterArgv, environment, -1, raster.write, converterErr.write, error);
  // Only the children keep these ends now, so end of file reaches each reader.
  raster.closeRead();
  // If this process kept the write end, the filter would wait forever for the end of its input.
  raster.closeWrite();
  converterErr.closeWrite();
  filterErr.closeWrite();
  ::close(stream);
  if (filter <= 0 || converter <= 0) {
    result.startError = "could not start the render: " + error;
    // The filter runs alone when the converter could not start. It is killed as a group and waited
    // for, so no zombie is left behind.
    if (filter > 0) {
      ::kill(-filter, SIGKILL);
      ::waitpid(filter, nullptr, 0);
    }
    return result;
  }
  result.started = true;

  // The steady clock keeps the deadline unaffected by changes to the system time. The same
  // deadline applies to reading the errors and to waiting for the exits.
  auto deadline = std::chrono::steady_clock::now() + request.timeout.value_or(timeouts_.pipeline);
  // Both streams are read in turn because a child blocks once its error pipe is full, which would
  // stall the other one through the raster pipe.
  struct pollfd fds[2] = {{converterErr.read, POLLIN, 0}, {filterErr.read, POLLIN, 0}};
  std::string* buffers[2] = {&result.converterError, &result.filterError};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      break;
    }
    // Waiting at most 1000 ms keeps the cast to int in range for long timeouts, and the deadline
    // is checked again on each pass.
    int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is handled by reading as well, since data may still be in the pipe; only a read
      // of 0 bytes marks its end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[8192];
      ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        append(*buffers[i], chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll ignores negative descriptors, so a finished stream drops out without reordering the
        // array. The Pipe object still closes the real descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Closed error streams do not prove that a process has exited, so this checks every 10 ms
  // without blocking. Past the deadline it kills the group of the given process, and the next
  // waitpid blocks to collect it. The result is -1 if waitpid fails for a reason other than an
  // interruption.
  auto reap = [&](pid_t pid) {
    int raw = 0;
    for (;;) {
      pid_t done = ::waitpid(pid, &raw, result.timedOut ? 0 : WNOHANG);
      if (done == pid) return statusOf(raw);
      if (done < 0 && errno != EINTR) return -1;
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timedOut = true;
        ::kill(-pid, SIGKILL);
      } else {
        ::usleep(10'000);
      }
    }
  };
  if (result.timedOut) {
    ::kill(-converter, SIGKILL);
    ::kill(-filter, SIGKILL);
  }
  result.converterStatus = reap(converter);
  result.filterStatus = reap(filter);
  return result;
}

}  // namespace platform
