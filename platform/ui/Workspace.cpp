#include "platform/ui/Workspace.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"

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

// What the user asked to see, for the notice when nothing showed it: the
// file itself when its folder was opened in its place. Main thread only.
std::string& itemBeingOpened() {
  static std::string item;
  return item;
}

struct ItemScope {
  explicit ItemScope(std::string item) { itemBeingOpened() = std::move(item); }
  ~ItemScope() { itemBeingOpened().clear(); }
};

// Set while an opener starts whose caller tells every failure itself.
bool laterFailureUntold = false;

// Failures told before the notice shows join it; those that arrive while it
// is up wait for the next one.
struct PendingFailures {
  std::vector<std::string> items;
  bool scheduled = false;
  bool showing = false;
};

PendingFailures& pendingFailures() {
  static PendingFailures pending;
  return pending;
}

void tellPendingFailures();

void scheduleTelling() {
  auto& pending = pendingFailures();
  if (pending.scheduled || pending.showing || pending.items.empty()) return;
  pending.scheduled = true;
  mainQueue().async(tellPendingFailures);
}

void tellPendingFailures() {
  auto& pending = pendingFailures();
  pending.scheduled = false;
  std::vector<std::string> items;
  items.swap(pending.items);
  if (items.empty()) return;
  bool anyAddress = false;
  std::string list;
  for (const auto& item : items) {
    anyAddress = anyAddress || item.find("://") != std::string::npos;
    list += "\n" + item;
  }
  AlertRequest request;
  request.style = AlertStyle::warning;
  request.messageText = anyAddress ? "Nothing Opened the Page" : "Nothing Showed the File";
  request.informativeText =
      std::string(items.size() == 1 ? (anyAddress ? "No program could open this address" : "No program could show this item")
                                    : "No program could show these items") +
      ", so please open it yourself:" + list;
  request.buttons = {"OK"};
  pending.showing = true;
  defaultAlertPresenter().runModal(request);
  pending.showing = false;
  scheduleTelling();
}

// A path for a file:// URL, anything else as it is.
std::string shownItem(const std::string& item) {
  const QUrl url(QString::fromStdString(item));
  return url.isLocalFile() ? url.toLocalFile().toStdString() : item;
}

}  // namespace

void Workspace::tellOpenFailure(const std::string& item) {
  pendingFailures().items.push_back(shownItem(item));
  scheduleTelling();
}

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
  // Without a desktop session xdg-open runs the handler in the foreground
  // and returns only when it ends, so it is never waited for here. Started
  // counts as shown; a non-zero exit, whenever it comes, is told.
  const std::string item = itemBeingOpened().empty() ? (arguments.empty() ? program : arguments.back())
                                                      : itemBeingOpened();
  const bool tell = !laterFailureUntold;
  std::thread([pid, item, tell, program] {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Ended by a signal is not a refusal: a handler in the foreground that
    // was closed that way had shown the item.
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 0) return;
    if (tell) {
      mainQueue().async([item] { tellOpenFailure(item); });
      return;
    }
    // The caller's alert already gave the path; the failure still leaves a
    // trace for a problem report.
    traceLine("[Workspace] " + program + " exited with status " + std::to_string(WEXITSTATUS(status)) +
              " and did not show " + shownItem(item) + " (the alert gave its path)");
  }).detach();
  return true;
}

void Workspace::setSeams(Seams replacement) { seams() = std::move(replacement); }
void Workspace::resetSeams() { seams() = defaultSeams(); }

bool Workspace::revealFile(const std::filesystem::path& file, Failure failure) {
  if (file.empty()) return false;
  const auto full = absolutePath(file);
  if (full.empty()) return false;
  if (seams().showItems && seams().showItems(std::vector<std::string>{fileURL(full)})) return true;
  ItemScope scope(full.string());
  return startOpener(fileURL(full.parent_path()), failure);
}

bool Workspace::openPath(const std::filesystem::path& path, Failure failure) {
  if (path.empty()) return false;
  const auto full = absolutePath(path);
  if (full.empty()) return false;
  ItemScope scope(full.string());
  // A file:// URL can never be taken for an option of xdg-open.
  return startOpener(fileURL(full), failure);
}

bool Workspace::openURL(const std::string& url, Failure failure) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative() || parsed.scheme().isEmpty()) return false;
  const std::string address = parsed.toString(QUrl::FullyEncoded).toStdString();
  ItemScope scope(address);
  return startOpener(address, failure);
}

bool Workspace::startOpener(const std::string& argument, Failure failure) {
  const std::string item = itemBeingOpened();
  laterFailureUntold = failure == Failure::callerShowsPath;
  const bool started = seams().runOpener && seams().runOpener("xdg-open", std::vector<std::string>{argument});
  laterFailureUntold = false;
  if (started) return true;
  if (failure == Failure::tell) tellOpenFailure(item);
  return false;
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
