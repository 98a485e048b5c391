#include "platform/ui/Workspace.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>
#include <system_error>

namespace platform {
namespace {

bool dbusShowItems(const std::vector<std::string>& uris) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  QStringList list;
  for (const auto& uri : uris) list << QString::fromStdString(uri);
  call << list << QString();
  const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

Workspace::Seams defaultSeams() { return {dbusShowItems, Workspace::runOpener}; }

Workspace::Seams& seams() {
  static Workspace::Seams current = defaultSeams();
  return current;
}

std::string fileURL(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded).toStdString();
}

std::filesystem::path absolutePath(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::absolute(path, error);
  return error ? std::filesystem::path() : result.lexically_normal();
}

}  // namespace

bool Workspace::runOpener(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // No pipes: a file manager the opener starts may keep them open for as
  // long as it runs.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = -1;
  const int failure = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return false;
  // xdg-open hands the item over and exits; its status says whether a
  // handler took it. One that does not finish in time is not counted.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::thread([pid] {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return false;
}

void Workspace::setSeams(Seams replacement) { seams() = std::move(replacement); }
void Workspace::resetSeams() { seams() = defaultSeams(); }

bool Workspace::revealFile(const std::filesystem::path& file) {
  if (file.empty()) return false;
  const auto full = absolutePath(file);
  if (full.empty()) return false;
  if (seams().showItems && seams().showItems(std::vector<std::string>{fileURL(full)})) return true;
  return openPath(full.parent_path());
}

bool Workspace::openPath(const std::filesystem::path& path) {
  if (path.empty() || !seams().runOpener) return false;
  const auto full = absolutePath(path);
  if (full.empty()) return false;
  // A file:// URL can never be taken for an option of xdg-open.
  return seams().runOpener("xdg-open", std::vector<std::string>{fileURL(full)});
}

bool Workspace::openURL(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative() || parsed.scheme().isEmpty() || !seams().runOpener) return false;
  return seams().runOpener("xdg-open", std::vector<std::string>{parsed.toString(QUrl::FullyEncoded).toStdString()});
}

void Workspace::moveToTrash(const std::filesystem::path& item, TrashCompletion completion) {
  DispatchQueue::global(QoS::userInitiated).async([item, completion = std::move(completion)] {
    std::optional<std::filesystem::path> trashed;
    std::string error;
    try {
      trashed = platform::moveToTrash(item);
    } catch (const std::exception& e) {
      error = e.what();
    }
    mainQueue().async([completion, trashed, error] {
      if (completion) completion(trashed, error);
    });
  });
}

void Workspace::setClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string Workspace::clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

}  // namespace platform
