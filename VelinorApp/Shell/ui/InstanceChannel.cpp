#include "VelinorApp/Shell/ui/InstanceChannel.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Numbers.hpp"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace app {

namespace fs = std::filesystem;

namespace {

void appendLength(std::string& out, std::uint32_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
}

std::uint32_t readLength(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Told as a failure to listen is: the launch runs alone from here on.
void cannotHandOver(const std::string& why) {
  VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::app, "Later launches cannot hand their files over: " + why);
}

// A file list as a breadcrumb: the first names, then how many more.
std::string listed(const std::vector<fs::path>& files) {
  constexpr std::size_t shown = 20;
  std::string names;
  for (std::size_t i = 0; i < files.size() && i < shown; ++i) names += (i == 0 ? "" : ", ") + files[i].string();
  if (files.size() > shown) names += " and " + std::to_string(files.size() - shown) + " more";
  return names;
}

// When the process started (the 22nd field of its stat line, in clock ticks
// since boot); none when it cannot be read.
std::optional<std::chrono::nanoseconds> processStart(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!pid || !std::getline(in, line)) return std::nullopt;
  // The command name before the fields may hold spaces and parentheses.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) {
      const auto ticks = platform::parseInteger(field);
      const long perSecond = ::sysconf(_SC_CLK_TCK);
      if (!ticks || *ticks < 0 || perSecond <= 0) return std::nullopt;
      return std::chrono::nanoseconds(*ticks * (1'000'000'000 / perSecond));
    }
  return std::nullopt;
}

// The launch at the other end of a hand-over: it waits for the answer, so
// it is still running while its message is read.
std::optional<std::chrono::nanoseconds> peerStart(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
    return std::nullopt;
  return processStart(peer.pid);
}

}  // namespace

InstanceChannel::Started InstanceChannel::bootTime() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::optional<fs::path> InstanceChannel::defaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  const fs::path base(runtime);
  if (!base.is_absolute()) return std::nullopt;
  const fs::path folder = base / "velinor";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    cannotHandOver("cannot make " + folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  struct stat info {};
  // Nobody else may place or read the socket: our folder, ours alone.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    cannotHandOver(folder.string() + " is not a folder of this user's");
    return std::nullopt;
  }
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    cannotHandOver("cannot make " + folder.string() + " private: " + std::strerror(errno));
    return std::nullopt;
  }
  return folder / "instance";
}

InstanceChannel::InstanceChannel(std::optional<fs::path> socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() {
  // Said before the lock goes: a launch that finds the lock free owes
  // nothing to a quit that has ended.
  if (lockFd_ >= 0)
    if (const auto marker = quittingMarker()) ::unlink(marker->c_str());
  // The socket goes before the lock: a launch that takes the lock next
  // must not find its own new socket removed by this one closing. The
  // folder's descriptor stays until then, as the server removes its socket
  // by the name that goes through it.
  delete server_;
  server_ = nullptr;
  if (lockFd_ >= 0) ::close(lockFd_);
  if (folderFd_ >= 0) ::close(folderFd_);
}

QString InstanceChannel::socketName() {
  if (!path_) return {};
  const std::string& native = path_->native();
  if (native.size() < sizeof(sockaddr_un::sun_path)) return QString::fromLocal8Bit(native.c_str());
  if (folderFd_ < 0) folderFd_ = ::open(path_->parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Without the folder the long name stays, and listening says why it failed.
  if (folderFd_ < 0) return QString::fromLocal8Bit(native.c_str());
  return QString::fromStdString("/proc/self/fd/" + std::to_string(folderFd_) + "/" + path_->filename().string());
}

InstanceChannel::Claim InstanceChannel::claim(const std::vector<fs::path>& files,
                                              std::function<void(std::vector<fs::path>)> received,
                                              std::chrono::milliseconds patience,
                                              const std::function<bool()>& stop,
                                              const std::function<void()>& holderQuitting) {
  received_ = std::move(received);
  if (!path_) return Claim::first;
  fs::path lockPath = *path_;
  lockPath += ".lock";
  // Close-on-exec: a program started from here (a file manager) must not
  // keep the lock after this process ends.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    switch (handOver(files, patience, stop)) {
      case Forward::handedOver: return Claim::handedOver;
      case Forward::stopped: return Claim::stopped;
      case Forward::noInstance:
      case Forward::timedOut: break;
    }
    listen(received_);
    return Claim::first;
  }
  // What is not handed over yet: a list of several messages may be cut
  // short by a holder that ends, and the next holder gets the rest.
  std::vector<fs::path> left = files;
  auto deadline = std::chrono::steady_clock::now() + patience;
  bool waitingForQuit = false;
  for (;;) {
    if (stop && stop()) {
      ::close(fd);
      return Claim::stopped;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      // Left by a quitting instance that was killed before it ended.
      if (const auto marker = quittingMarker()) ::unlink(marker->c_str());
      // A holder nobody can reach would keep every later launch waiting in
      // vain: without a socket they run on their own instead.
      if (!listen(received_)) {
        ::close(lockFd_);
        lockFd_ = -1;
      }
      return Claim::first;
    }
    // A quitting holder answers nobody: wait for its end, not its answer.
    if (!waitingForQuit && holderIsQuitting()) {
      waitingForQuit = true;
      deadline = std::chrono::steady_clock::now() + quittingPatience;
      if (holderQuitting) holderQuitting();
    }
    if (waitingForQuit) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::close(fd);
        return Claim::quitting;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
      ::close(fd);
      return holderIsQuitting() ? Claim::quitting : Claim::unanswered;
    }
    // The holder may not be listening yet, or may end while we ask: ask
    // again, and take the lock when it is free.
    std::size_t handed = 0;
    const Forward forward = handOver(left, remaining, stop, handed);
    left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(handed));
    switch (forward) {
      case Forward::handedOver: ::close(fd); return Claim::handedOver;
      case Forward::stopped: ::close(fd); return Claim::stopped;
      case Forward::timedOut: ::close(fd); return Claim::unanswered;
      case Forward::noInstance: break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string InstanceChannel::encode(const std::vector<fs::path>& files) {
  std::string body;
  for (const auto& file : files) {
    const std::string& bytes = file.native();
    appendLength(body, static_cast<std::uint32_t>(bytes.size()));
    body += bytes;
  }
  std::string message;
  appendLength(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

std::vector<std::vector<fs::path>> InstanceChannel::inMessages(const std::vector<fs::path>& files) {
  std::vector<std::vector<fs::path>> messages(1);
  std::size_t size = 0;
  for (const auto& file : files) {
    const std::size_t bytes = 4 + file.native().size();
    if (!messages.back().empty() && size + bytes > maximumMessageSize) {
      messages.emplace_back();
      size = 0;
    }
    messages.back().push_back(file);
    size += bytes;
  }
  return messages;
}

std::optional<std::vector<fs::path>> InstanceChannel::decode(const std::string& bytes, bool& complete) {
  complete = false;
  if (bytes.size() < 4) return std::vector<fs::path>{};
  const std::uint32_t length = readLength(bytes, 0);
  if (length > maximumMessageSize) return std::nullopt;
  if (bytes.size() < 4 + std::size_t(length)) return std::vector<fs::path>{};
  if (bytes.size() > 4 + std::size_t(length)) return std::nullopt;
  std::vector<fs::path> files;
  std::size_t at = 4;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) return std::nullopt;
    const std::uint32_t size = readLength(bytes, at);
    at += 4;
    if (size == 0 || size > bytes.size() - at) return std::nullopt;
    const std::string path = bytes.substr(at, size);
    if (path.find('\0') != std::string::npos || path.front() != '/') return std::nullopt;
    files.emplace_back(path);
    at += size;
  }
  complete = true;
  return files;
}

InstanceChannel::Forward InstanceChannel::handOver(const std::vector<fs::path>& files,
                                                  std::chrono::milliseconds timeout,
                                                  const std::function<bool()>& stop) {
  std::size_t handed = 0;
  return handOver(files, timeout, stop, handed);
}

InstanceChannel::Forward InstanceChannel::handOver(const std::vector<fs::path>& files,
                                                  std::chrono::milliseconds timeout, const std::function<bool()>& stop,
                                                  std::size_t& handed) {
  handed = 0;
  if (!path_) return Forward::noInstance;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const auto& part : inMessages(files)) {
    const Forward forward = handOverOne(part, deadline, stop);
    if (forward != Forward::handedOver) return forward;
    handed += part.size();
  }
  return Forward::handedOver;
}

InstanceChannel::Forward InstanceChannel::handOverOne(const std::vector<fs::path>& files,
                                                     std::chrono::steady_clock::time_point deadline,
                                                     const std::function<bool()>& stop) {
  const std::string message = encode(files);
  if (message.size() > maximumMessageSize + 4) return Forward::noInstance;
  const auto timeout =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (timeout.count() <= 0) return Forward::timedOut;
  QLocalSocket socket;
  socket.connectToServer(socketName());
  if (!socket.waitForConnected(static_cast<int>(timeout.count()))) return Forward::noInstance;
  socket.write(message.data(), static_cast<qint64>(message.size()));
  socket.flush();
  // One message per hand-over, however long the instance takes to answer;
  // giving up closes it unconfirmed, so the instance drops it.
  for (;;) {
    if (stop && stop()) {
      socket.abort();
      return Forward::stopped;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      socket.abort();
      return Forward::timedOut;
    }
    if (socket.waitForReadyRead(static_cast<int>(std::min<std::int64_t>(left.count(), 100)))) break;
    if (socket.state() != QLocalSocket::ConnectedState) return Forward::noInstance;
  }
  if (socket.read(1) != "1") return Forward::noInstance;
  // In the instance's socket buffer once written: the files will open.
  socket.write("2", 1);
  if (!socket.flush() && socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(1000)) return Forward::noInstance;
  // Refused once the instance gave up waiting for it: nothing opens, ask again.
  if (socket.state() != QLocalSocket::ConnectedState || socket.bytesToWrite() > 0) return Forward::noInstance;
  // "3" once the files went to the windows. Closed without it by an
  // instance that began to quit first: they never open there, so this
  // launch waits for its end and opens them itself. An instance that closes
  // without it and is not quitting (one from before "3") took them.
  const auto answerBound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < answerBound) {
    if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(100)) {
      if (socket.read(1) == "3") {
        socket.disconnectFromServer();
        return Forward::handedOver;
      }
      break;
    }
    if (socket.state() != QLocalSocket::ConnectedState) break;
  }
  socket.abort();
  return holderIsQuitting() ? Forward::noInstance : Forward::handedOver;
}

bool InstanceChannel::listen(std::function<void(std::vector<fs::path>)> received) {
  if (!path_) return false;
  received_ = std::move(received);
  // No socket options: with them Qt binds elsewhere and renames over the
  // path, which would take the socket from a running instance. The folder
  // is ours alone, which keeps others out.
  server_ = new QLocalServer(this);
  const QString name = socketName();
  if (!server_->listen(name)) {
    // Someone answering means another instance; nobody answering, a socket
    // left by one that ended.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
      VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::app,
                           "Later launches cannot hand their files over: cannot listen on " + path_->string() + ": " +
                               server_->errorString().toStdString());
      return false;
    }
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, &InstanceChannel::quitting, Qt::UniqueConnection);
  return true;
}

std::optional<fs::path> InstanceChannel::quittingMarker() const {
  if (!path_) return std::nullopt;
  fs::path marker = *path_;
  marker += ".quitting";
  return marker;
}

bool InstanceChannel::holderIsQuitting() const {
  const auto marker = quittingMarker();
  struct stat info {};
  return marker && ::lstat(marker->c_str(), &info) == 0;
}

void InstanceChannel::quitting() {
  if (!server_) return;
  // First the word, then the socket: a launch that finds no socket finds
  // the reason beside it.
  if (const auto marker = quittingMarker()) {
    const int fd = ::open(marker->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  }
  // Hand-overs not yet opened are dropped with their connections (children
  // of the server): their launches ask again and wait for the end.
  waitingLaunches_.clear();
  batch_.clear();
  delete server_;
  server_ = nullptr;
  unconfirmed_ = 0;
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    struct HandOver {
      std::string bytes;
      std::vector<fs::path> files;
      bool answered = false;  // "1" sent, "2" awaited
      Started started;
    };
    auto handOver = std::make_shared<HandOver>();
    // Not known: taken as a launch started now, whose files open.
    handOver->started = peerStart(*socket).value_or(bootTime());
    const auto settle = [this, handOver] {
      if (!handOver->answered) return false;
      handOver->answered = false;
      --unconfirmed_;
      return true;
    };
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Gone without confirming: the launch gave up, its files stay closed.
    connect(socket, &QLocalSocket::disconnected, this, [this, settle] {
      if (settle()) deliverWhenSettled();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, handOver, settle] {
      const QByteArray chunk = socket->readAll();
      if (handOver->answered) {
        const bool confirmedNow = chunk == "2";
        settle();
        if (confirmedNow) {
          confirmed(std::move(handOver->files), handOver->started, socket);
        } else {
          socket->abort();
          deliverWhenSettled();
        }
        return;
      }
      handOver->bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
      bool complete = false;
      auto files = decode(handOver->bytes, complete);
      if (!files) {
        socket->abort();
        return;
      }
      if (!complete) return;
      handOver->files = std::move(*files);
      handOver->answered = true;
      ++unconfirmed_;
      socket->write("1", 1);
      socket->flush();
      // A launch stopped before it confirmed would hold back every other.
      QTimer::singleShot(confirmationLimit, socket, [this, socket, handOver, settle] {
        if (!handOver->answered) return;
        // Closed for reading first: a "2" written from now on fails at the
        // launch, which asks again; one already here still counts.
        const int fd = static_cast<int>(socket->socketDescriptor());
        ::shutdown(fd, SHUT_RD);
        char byte = 0;
        const bool confirmedNow = ::recv(fd, &byte, 1, MSG_DONTWAIT) == 1 && byte == '2';
        settle();
        if (confirmedNow) {
          confirmed(std::move(handOver->files), handOver->started, socket);
          return;
        }
        VLNLog::shared().log(VLNLogLevel::info, VLNLogCategory::app,
                             "A later launch did not confirm its hand-over; not opening: " + listed(handOver->files));
        socket->abort();
        deliverWhenSettled();
      });
    });
  }
}

void InstanceChannel::openOwnFiles(std::vector<fs::path> files) {
  // From the event loop, so hand-overs already waiting are answered first.
  const Started started = processStart(::getpid()).value_or(bootTime());
  QTimer::singleShot(0, this, [this, files = std::move(files), started]() mutable {
    confirmed(std::move(files), started);
  });
}

void InstanceChannel::confirmed(std::vector<fs::path> files, Started started, QLocalSocket* launch) {
  for (auto& file : files) batch_.emplace_back(std::move(file), started);
  if (launch) waitingLaunches_.emplace_back(launch);
  deliverWhenSettled();
}

// Delivered once no hand-over is pending and none came for a moment, so a
// burst of launches with the same file opens it once. Launches started
// together can still arrive a second or more apart on a busy machine: a
// file is not opened again for a launch that started before it was opened,
// while a launch started after that (the user opening it once more) opens it.
void InstanceChannel::deliverWhenSettled() {
  if (unconfirmed_ > 0 || batch_.empty() || deliveryDue_) return;
  deliveryDue_ = true;
  QTimer::singleShot(std::chrono::milliseconds(100), this, [this] {
    deliveryDue_ = false;
    if (unconfirmed_ > 0) return;  // delivered when those settle
    auto given = std::move(batch_);
    batch_.clear();
    // Their files are opened (or were, for a launch started together with another).
    const auto told = std::move(waitingLaunches_);
    waitingLaunches_.clear();
    for (const auto& launch : told)
      if (launch) {
        launch->write("3", 1);
        launch->flush();
        launch->disconnectFromServer();
      }
    const Started now = bootTime();
    std::erase_if(opened_, [&](const auto& entry) { return now - entry.second > rememberedFor; });
    std::set<fs::path> taken;
    std::vector<fs::path> files;
    for (auto& [file, started] : given) {
      // Opened after this launch started: the launches started together.
      // Within a clock tick the two cannot be told apart, and are.
      const auto earlier = opened_.find(file);
      if (earlier != opened_.end() && started <= earlier->second) continue;
      if (taken.insert(file).second) files.push_back(std::move(file));
    }
    for (const auto& file : files) opened_[file] = now;
    if (files.size() < given.size())
      VLNLog::shared().log(VLNLogLevel::info, VLNLogCategory::app,
                           "Not opening twice what launches started together were given: " +
                               std::to_string(given.size() - files.size()) + " file(s)");
    if (files.empty()) return;
    VLNLog::shared().log(VLNLogLevel::info, VLNLogCategory::app,
                         "Opening " + std::to_string(files.size()) + " file(s) given at launch or handed over: " +
                             listed(files));
    if (received_) received_(std::move(files));
  });
}

}  // namespace app
