#include "VelinorApp/Shell/ui/InstanceChannel.hpp"

#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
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

QString socketName(const fs::path& path) { return QString::fromLocal8Bit(path.c_str()); }

}  // namespace

std::optional<fs::path> InstanceChannel::defaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  const fs::path base(runtime);
  if (!base.is_absolute()) return std::nullopt;
  const fs::path folder = base / "velinor";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  // Nobody else may place or read the socket: our folder, ours alone.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder / "instance";
}

InstanceChannel::InstanceChannel(std::optional<fs::path> socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() {
  // The socket goes before the lock: a launch that takes the lock next
  // must not find its own new socket removed by this one closing.
  delete server_;
  server_ = nullptr;
  if (lockFd_ >= 0) ::close(lockFd_);
}

InstanceChannel::Claim InstanceChannel::claim(const std::vector<fs::path>& files,
                                              std::function<void(std::vector<fs::path>)> received,
                                              std::chrono::milliseconds patience) {
  if (!path_) return Claim::first;
  fs::path lockPath = *path_;
  lockPath += ".lock";
  // Close-on-exec: a program started from here (a file manager) must not
  // keep the lock after this process ends.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (forward(files)) return Claim::handedOver;
    listen(std::move(received));
    return Claim::first;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      listen(std::move(received));
      return Claim::first;
    }
    // The holder may not be listening yet, or may end while we ask: ask
    // again, and take the lock when it is free.
    if (forward(files, std::chrono::seconds(2))) {
      ::close(fd);
      return Claim::handedOver;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::close(fd);
      return Claim::unanswered;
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

bool InstanceChannel::forward(const std::vector<fs::path>& files, std::chrono::milliseconds timeout) {
  if (!path_) return false;
  const std::string message = encode(files);
  if (message.size() > maximumMessageSize + 4) return false;
  QLocalSocket socket;
  socket.connectToServer(socketName(*path_));
  if (!socket.waitForConnected(static_cast<int>(timeout.count()))) return false;
  socket.write(message.data(), static_cast<qint64>(message.size()));
  if (!socket.waitForBytesWritten(static_cast<int>(timeout.count()))) return false;
  // Handed over only once the running instance says so.
  if (!socket.waitForReadyRead(static_cast<int>(timeout.count()))) return false;
  return socket.read(1) == "1";
}

bool InstanceChannel::listen(std::function<void(std::vector<fs::path>)> received) {
  if (!path_) return false;
  received_ = std::move(received);
  // No socket options: with them Qt binds elsewhere and renames over the
  // path, which would take the socket from a running instance. The folder
  // is ours alone, which keeps others out.
  server_ = new QLocalServer(this);
  if (!server_->listen(socketName(*path_))) {
    // Someone answering means another instance; nobody answering, a socket
    // left by one that ended.
    QLocalSocket probe;
    probe.connectToServer(socketName(*path_));
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(socketName(*path_));
    if (!server_->listen(socketName(*path_))) return false;
  }
  connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
  return true;
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto buffer = std::make_shared<std::string>();
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      const QByteArray chunk = socket->readAll();
      buffer->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
      bool complete = false;
      const auto files = decode(*buffer, complete);
      if (!files) {
        socket->abort();
        return;
      }
      if (!complete) return;
      socket->write("1", 1);
      socket->flush();
      socket->disconnectFromServer();
      if (received_) received_(*files);
    });
  }
}

}  // namespace app
