/*
 * Runs a throwaway cupsd on a loopback port and sets up queues on it whose output lands in files a
 * test can read. The constructor creates the folders, saves the CUPS environment and calls
 * start(), which writes the configuration, spawns the scheduler and polls it until it answers.
 * Queues are then made through tool(), which runs the CUPS command-line programs and records a
 * nonzero exit as a test failure. With a launcher socket in the environment, starting, stopping
 * and ownership changes become requests sent over it. The destructor stops the scheduler before it
 * ends the sinks, restores the environment and removes the folder.
 */
#include "tests/support/CupsRig.hpp"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/core/Folders.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/CupsRigServer.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace testsupport {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The caller owns the returned descriptor, which is bound but not yet listening. Port 0 lets the
// kernel choose; boundPort() then tells which port it chose.
int bindLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A free loopback port: bound to port 0, then released for cupsd.
int freePort() {
  int fd = bindLoopback(0);
  int port = boundPort(fd);
  ::close(fd);
  return port;
}

// Under cups_rig_as_user (tests/support/CupsRigAsUser.cpp) the scheduler is
// started as root by that process, and this one runs as an ordinary user;
// -1 otherwise.
int launcherSocket() {
  // Read once per process. The number names a descriptor inherited from the launcher, which clears
  // close-on-exec on it before running the program.
  static const int fd = [] {
    const char* value = std::getenv("VELINOR_RIG_LAUNCHER_FD");
    return value ? std::atoi(value) : -1;
  }();
  return fd;
}

// One request to the launcher and its answer.
std::string askLauncher(const std::string& request) {
  static std::mutex lock;
  // Held across both send and receive: replies carry nothing that ties them to a request, so two
  // threads could otherwise take each other's answers.
  std::lock_guard guard(lock);
  if (::send(launcherSocket(), request.data(), request.size(), MSG_NOSIGNAL) < 0)
    throw std::runtime_error("the rig launcher is gone");
  char buffer[4096];
  // The launcher's socket is SOCK_SEQPACKET, so one receive yields one whole reply; 0 means the
  // other end has closed.
  const ssize_t got = ::recv(launcherSocket(), buffer, sizeof buffer, 0);
  if (got <= 0) throw std::runtime_error("the rig launcher is gone");
  return std::string(buffer, static_cast<std::size_t>(got));
}

bool serverRunsAsRoot() { return ::geteuid() == 0 || launcherSocket() >= 0; }

// When the scheduler runs as root its filters run as lp, which must reach the
// spool and the output folder: give "search" to our own folders up to the
// first shared one (the sticky /tmp).
void openPathForJobUser(const fs::path& folder) {
  if (!serverRunsAsRoot()) return;
  for (fs::path p = folder; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat info{};
    // Stops at a folder that cannot be examined, belongs to someone else or is sticky. Otherwise
    // only search permission is added: 0700 becomes 0711, which lets others pass through but not
    // list.
    if (::stat(p.c_str(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & S_ISVTX)) break;
    ::chmod(p.c_str(), (info.st_mode & 07777) | S_IXOTH | S_IXGRP);
  }
}

// A type of its own, so that start() can tell a lost port, worth another attempt, from failures
// that are not. It derives from std::exception, so its handler has to come before the general one.
struct PortTaken : std::exception {};

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // One check at the end also covers a file that could not be opened, because the stream then
  // stays in a failed state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Accepts connections from the socket backend on a loopback port and keeps
// each one's bytes in its own file, renamed into place once complete.
struct CupsRig::Sink {
  // Closed by the rig's destructor, not by the sink. A refusing queue uses a sink for this
  // descriptor alone and leaves the thread unstarted.
  int listener = -1;
  int port = 0;
  fs::path folder;
  std::string queue;
  // Set by the rig's destructor before it shuts the listener down and read on the sink's thread,
  // hence atomic.
  std::atomic<bool> stopping{false};
  std::thread thread;

  void run() {
    // Connections are served one after another and numbered from 1, so the first ends up in
    // <queue>-1.out, the name addRawQueue() returns.
    for (int n = 1;; ++n) {
      int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        if (stopping) return;
        // Cancels the loop's increment, so an interrupted accept uses up no number.
        if (errno == EINTR) { --n; continue; }
        return;
      }
      fs::path part = folder / (queue + "-" + std::to_string(n) + ".part");
      {
        // The inner scope closes the stream, and so flushes it, before the rename; a finished name
        // therefore never stands for bytes still in the buffer.
        std::ofstream out(part, std::ios::binary);
        char buffer[65536];
        for (;;) {
          ssize_t got = ::read(connection, buffer, sizeof buffer);
          if (got <= 0) break;
          out.write(buffer, got);
        }
      }
      ::close(connection);
      std::error_code ec;
      // The error-code form does not throw; an exception leaving the thread's function would
      // terminate the whole test program.
      fs::rename(part, folder / (queue + "-" + std::to_string(n) + ".out"), ec);
    }
  }
};

CupsRig::CupsRig() {
  folder_ = platform::makePrivateTemporaryDirectory("cups-rig");
  root_ = folder_ / "root";
  output_ = folder_ / "out";
  for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log", "out"}) fs::create_directories(folder_ / sub);
  openPathForJobUser(folder_);
  ::chmod(output_.c_str(), 0777);
  // Filters run as the job user and keep their scratch files in TempDir.
  ::chmod((folder_ / "tmp").c_str(), 01777);

  // Saved before start() overwrites both variables. The flags tell an unset variable from an empty
  // one, since the destructor must unset the first and restore the second.
  if (const char* value = std::getenv("CUPS_SERVER")) hadServer_ = true, previousServer_ = value;
  if (const char* value = std::getenv("CUPS_SERVERROOT")) hadServerRoot_ = true, previousServerRoot_ = value;
  start();
}

CupsRig::~CupsRig() {
  if (::testing::Test::HasFailure()) {
    // Read now, because the folder holding the log is removed at the end of this destructor.
    std::string log = errorLog();
    // The tail is what explains a failure; a debug log of a whole test is long.
    if (log.size() > 60000) log = "…\n" + log.substr(log.size() - 60000);
    std::cerr << "---- cupsd error_log (" << folder_.string() << ") ----\n" << log << "---- end of error_log ----\n";
  }
  stop();
  // Whatever the root scheduler wrote goes back to us, so the folder can go.
  if (launcherSocket() >= 0) {
    // askLauncher() throws when the launcher is gone, and an exception leaving a destructor would
    // end the process. The request follows stop(), when the scheduler no longer adds files of its
    // own.
    try {
      askLauncher("own " + folder_.string());
    } catch (const std::exception&) {
    }
  }
  for (Sink* sink : sinks_) {
    // The flag goes first, then the shutdown wakes a thread blocked in accept. The join must
    // precede the delete, because run() uses the sink until it returns.
    sink->stopping = true;
    ::shutdown(sink->listener, SHUT_RDWR);
    ::close(sink->listener);
    if (sink->thread.joinable()) sink->thread.join();
    delete sink;
  }
  if (hadServer_) ::setenv("CUPS_SERVER", previousServer_.c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
  if (hadServerRoot_) ::setenv("CUPS_SERVERROOT", previousServerRoot_.c_str(), 1);
  else ::unsetenv("CUPS_SERVERROOT");
  // Drops the server set in start(), so libcups falls back to its defaults; done after the
  // environment is back as it was.
  cupsSetServer(nullptr);
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string CupsRig::server() const { return "127.0.0.1:" + std::to_string(port_); }

void CupsRig::writeConfiguration() {
  // MaxLogSize 0 turns log rotation off, so errorLog() finds the whole log in one file. Job
  // history without a limit lets jobAttributes() and lastRequestID() ask about finished jobs, and
  // the private-values settings keep their attributes visible to any user. With abort-job, a
  // failing job ends instead of being retried or stopping its queue.
  writeText(root_ / "cupsd.conf",
            "LogLevel debug\n"
            "MaxLogSize 0\n"
            "Listen 127.0.0.1:" + std::to_string(port_) + "\n"
            "Browsing No\n"
            "BrowseLocalProtocols none\n"
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "PreserveJobHistory Yes\n"
            "PreserveJobFiles No\n"
            "MaxJobs 0\n"
            "ErrorPolicy abort-job\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n"
            "  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n");
  auto line = [&](const char* key, const fs::path& path) { return std::string(key) + " " + path.string() + "\n"; };
  // CUPS takes these paths from cups-files.conf, not cupsd.conf. FileDevice Yes is needed for the
  // file: queues, which CUPS refuses by default.
  writeText(root_ / "cups-files.conf",
            line("ServerRoot", root_) + line("RequestRoot", folder_ / "spool") + line("CacheDir", folder_ / "cache") +
                line("StateDir", folder_ / "state") + line("TempDir", folder_ / "tmp") +
                line("ErrorLog", folder_ / "log/error_log") + line("AccessLog", folder_ / "log/access_log") +
                line("PageLog", folder_ / "log/page_log") + line("Printcap", folder_ / "state/printcap") +
                "FileDevice Yes\n");
}

// The scheduler's process id: spawned here, or by the launcher as root.
int CupsRig::spawnServer() {
  if (launcherSocket() >= 0) {
    const std::string reply = askLauncher("start " + folder_.string());
    if (!reply.starts_with("pid ")) {
      ADD_FAILURE() << "the rig launcher could not start cupsd: " << reply;
      throw std::runtime_error("no cupsd");
    }
    // Skips the four characters of "pid ": the reply "pid 4321" gives 4321.
    return std::atoi(reply.c_str() + 4);
  }
  int error = 0;
  const pid_t pid = spawnCupsd(folder_, error);
  if (pid < 0) {
    ADD_FAILURE() << "cupsd (cups-daemon) cannot be started: " << std::strerror(error);
    throw std::runtime_error("no cupsd");
  }
  return pid;
}

void CupsRig::start() {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = freePort();
    // Repeated on each attempt, as the Listen line and the server address both contain the port
    // just chosen.
    writeConfiguration();
    ::setenv("CUPS_SERVER", server().c_str(), 1);
    ::setenv("CUPS_SERVERROOT", root_.c_str(), 1);
    // The variables are for programs started from here; this call is for libcups inside this
    // process, which may already have settled on a server.
    cupsSetServer(server().c_str());
    // Outside the try block: a cupsd that cannot be spawned would fail on any port, so its
    // exception leaves start() without another attempt.
    pid_ = spawnServer();
    try {
      waitUntilReady();
      return;
    } catch (const PortTaken&) {
      // Another program took the port between our probe and cupsd's bind;
      // cupsd then keeps running without a listener. Try another port.
      stop();
      std::error_code ec;
      // The old log still holds the listen error, and waitUntilReady() would take it for a failure
      // of the next attempt.
      fs::remove(folder_ / "log/error_log", ec);
      continue;
    } catch (const std::exception&) {
      stop();
      break;
    }
  }
  ADD_FAILURE() << "the private cupsd did not start; its log:\n" << errorLog();
  throw std::runtime_error("no cupsd");
}

void CupsRig::waitUntilReady() {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Only a parent can wait for a process. A cupsd started through the launcher is the launcher's
    // child, so its early exit shows here only as a timeout.
    if (launcherSocket() < 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process has been reaped and its number may be reused; -1 keeps stop() from signalling
      // a stranger.
      pid_ = -1;
      throw std::runtime_error("cupsd exited");
    }
    // Looked for before lpstat is asked, since the port's new owner could be another scheduler
    // that answers in place of this one.
    if (errorLog().find("Unable to open listen socket") != std::string::npos) throw PortTaken();
    platform::ProcessRequest request{"/usr/bin/lpstat", {"-r"}, platform::cLocaleEnvironment(), false, 5000ms};
    auto result = platform::runProcess(request);
    // The English wording can be matched because the tool runs in the C locale; "scheduler is not
    // running" does not contain the phrase.
    if (result.exitStatus == 0 && result.standardOutput.find("scheduler is running") != std::string::npos) return;
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("cupsd not ready");
}

void CupsRig::stop() {
  // Makes a second call harmless, and keeps 0 and -1 away from kill(), which would take them as a
  // process group or every process it may signal.
  if (pid_ <= 0) return;
  if (launcherSocket() >= 0) {
    try {
      askLauncher("stop " + std::to_string(pid_));
    } catch (const std::exception&) {
    }
    pid_ = -1;
    return;
  }
  ::kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  int status = 0;
  // 0 means still running. After ten seconds SIGKILL follows, and the blocking wait then collects
  // the process so that no zombie stays behind.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  pid_ = -1;
}

std::string CupsRig::tool(const std::string& program, const std::vector<std::string>& arguments,
                          bool allowFailure) const {
  platform::ProcessRequest request{program, arguments, platform::cLocaleEnvironment(), false, 120000ms};
  auto result = platform::runProcess(request);
  // The failure is recorded but not thrown: the caller goes on and still gets whatever was
  // printed.
  if (!allowFailure && result.exitStatus != 0) {
    ADD_FAILURE() << program << " failed (" << result.exitStatus << "): " << result.standardError;
  }
  return result.standardOutput;
}

fs::path CupsRig::addFileQueue(const std::string& queue, const std::string& fixturePPD, const std::string& location,
                               const std::string& description) {
  fs::path out = output_ / (queue + ".out");
  std::vector<std::string> args{"-p", queue, "-v", "file://" + out.string(), "-P",
                                (fixturesDir() / "print/ppd" / fixturePPD).string()};
  if (!location.empty()) args.insert(args.end(), {"-L", location});
  if (!description.empty()) args.insert(args.end(), {"-D", description});
  // Position matters to lpadmin: after -p, -E enables the queue and makes it accept jobs; before
  // it, -E would ask for encryption.
  args.push_back("-E");
  tool("/usr/sbin/lpadmin", args);
  return out;
}

fs::path CupsRig::addModelQueue(const std::string& queue, const std::string& model) {
  fs::path out = output_ / (queue + ".out");
  tool("/usr/sbin/lpadmin", {"-p", queue, "-v", "file://" + out.string(), "-m", model, "-E"});
  return out;
}

namespace {

// The PPD a server model stands for, as cupsd itself would install it.
std::string modelPPD(const CupsRig& rig, const std::string& model) {
  const std::string text = rig.tool("/usr/lib/cups/daemon/cups-driverd", {"cat", model});
  if (!text.starts_with("*PPD-Adobe")) ADD_FAILURE() << "no PPD for " << model;
  return text;
}

// The PPD with its filters replaced by one that hands the PDF on unchanged.
std::string keepingTheDocument(const std::string& ppd) {
  std::istringstream lines(ppd);
  std::string kept;
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    // The first prefix also matches "*cupsFilter2" lines, so both forms of filter entry are
    // dropped.
    if (line.starts_with("*cupsFilter") || line.starts_with("*cupsPreFilter")) continue;
    kept += line + "\n";
    // Inserted after the first kept line because a PPD has to begin with its "*PPD-Adobe" line.
    if (first) kept += "*cupsFilter2: \"application/pdf application/octet-stream 0 gziptoany\"\n";
    first = false;
  }
  return kept;
}

}  // namespace

CupsRig::PrintServer CupsRig::addPrintServerQueues() {
  const auto add = [&](const std::string& queue, const std::string& description, const std::string& ppd) {
    const fs::path file = folder_ / "tmp" / (queue + ".ppd");
    writeText(file, keepingTheDocument(ppd));
    const fs::path out = output_ / (queue + ".out");
    tool("/usr/sbin/lpadmin",
         {"-p", queue, "-v", "file://" + out.string(), "-P", file.string(), "-D", description, "-E"});
    // lpadmin has handed the PPD to the scheduler, which keeps its own copy for the queue.
    fs::remove(file);
    return ServerQueue{queue, description, out};
  };
  std::ifstream proofer(fixturesDir() / "print/ppd/velinor-keep-quality.ppd", std::ios::binary);
  std::stringstream prooferText;
  prooferText << proofer.rdbuf();
  PrintServer server;
  server.photo = add("EpsonP800", "Epson SureColor P800", modelPPD(*this, "gutenprint.5.3://escp2-p800/expert"));
  server.proofer = add("Proofer", "Proofing Printer, Room 2", prooferText.str());
  server.generic = add("Generic", "Generic PostScript Printer", modelPPD(*this, "drv:///sample.drv/generic.ppd"));
  return server;
}

fs::path CupsRig::addRawQueue(const std::string& queue) {
  auto* sink = new Sink;
  sink->listener = bindLoopback(0);
  ::listen(sink->listener, 8);
  sink->port = boundPort(sink->listener);
  sink->folder = output_;
  sink->queue = queue;
  // Started only after every field is set, because run() reads them without a lock.
  sink->thread = std::thread([sink] { sink->run(); });
  // The rig owns the sink from here on. This comes before lpadmin runs, so the destructor ends the
  // thread even if that call throws.
  sinks_.push_back(sink);
  tool("/usr/sbin/lpadmin",
       {"-p", queue, "-v", "socket://127.0.0.1:" + std::to_string(sink->port), "-E"});
  return output_ / (queue + "-1.out");
}

void CupsRig::addRefusingQueue(const std::string& queue) {
  // Bound but never listening: every connection is refused, and the port
  // stays ours while the rig lives.
  auto* sink = new Sink;
  sink->listener = bindLoopback(0);
  sink->port = boundPort(sink->listener);
  sinks_.push_back(sink);
  // contimeout: the backend gives up after a second instead of a week, and
  // the rig's error policy aborts the job.
  tool("/usr/sbin/lpadmin",
       {"-p", queue, "-v", "socket://127.0.0.1:" + std::to_string(sink->port) + "/?contimeout=1", "-E"});
}

void CupsRig::addUnwritableQueue(const std::string& queue, const std::string& fixturePPD) {
  tool("/usr/sbin/lpadmin", {"-p", queue, "-v", "file://" + (output_ / "missing" / (queue + ".out")).string(), "-P",
                             (fixturesDir() / "print/ppd" / fixturePPD).string(), "-E"});
}

std::map<std::string, std::string> CupsRig::jobAttributes(const std::string& requestID) const {
  std::map<std::string, std::string> attributes;
  // The last dash, since queue names may contain dashes too: "keep-fast-12" is job 12.
  const auto dash = requestID.rfind('-');
  if (dash == std::string::npos) return attributes;
  http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (!http) return attributes;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port_, "/jobs/%s",
                   requestID.substr(dash + 1).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  // cupsDoRequest() frees the request whatever the outcome, so only the response and the
  // connection are released here.
  if (ipp_t* response = cupsDoRequest(http, request, "/")) {
    // Success codes lie at or below this one. An unknown job brings an error status, which leaves
    // the map empty.
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
      for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // Nameless entries are the separators between attribute groups; attributes outside the job
        // group describe the reply, not the job.
        if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB) continue;
        char value[4096];
        ippAttributeString(a, value, sizeof value);
        attributes[ippGetName(a)] = value;
      }
    ippDelete(response);
  }
  httpClose(http);
  return attributes;
}

std::string CupsRig::lastRequestID(const std::string& queue) const {
  // "-W all" includes finished jobs. Failure is allowed, so a listing that cannot be had gives an
  // empty id instead of a failed test.
  const std::string listing = tool("/usr/bin/lpstat", {"-W", "all", "-o", queue}, true);
  std::string last;
  int lastNumber = -1;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const std::string id = line.substr(0, line.find(' '));
    const auto dash = id.rfind('-');
    if (dash == std::string::npos || id.substr(0, dash) != queue) continue;
    // Compared as numbers: as text, "keep-9" would sort after "keep-10".
    const int number = std::atoi(id.c_str() + dash + 1);
    if (number > lastNumber) lastNumber = number, last = id;
  }
  return last;
}

bool CupsRig::waitForFile(const fs::path& path, int seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::uintmax_t lastSize = 0;
  int stableTurns = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
      auto size = fs::file_size(path, ec);
      // An empty file never counts as finished. One that stays at 500 bytes sets lastSize on the
      // first look and is accepted on the fourth, about 300 ms later.
      if (!ec && size > 0 && size == lastSize && ++stableTurns >= 3) {
        // A root scheduler's output is its own; the tests read it as the user.
        if (launcherSocket() >= 0 && path.parent_path() == output_) askLauncher("own-output " + folder_.string());
        return true;
      }
      if (size != lastSize) stableTurns = 0;
      lastSize = ec ? 0 : size;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Reads the files afresh on each call, which is what lets waitUntilReady() notice new messages
// while it polls.
std::string CupsRig::errorLog() const {
  std::ifstream in(folder_ / "log/error_log", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::ifstream out(folder_ / "log/cupsd-output", std::ios::binary);
  if (out) text << "\n[cupsd output]\n" << out.rdbuf();
  return text.str();
}

}  // namespace testsupport
