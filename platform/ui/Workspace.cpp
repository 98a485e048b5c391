#include "platform/ui/Workspace.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <exception>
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

bool startProcess(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const auto& a : arguments) args << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(program), args);
}

Workspace::Seams defaultSeams() { return {dbusShowItems, startProcess}; }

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
  if (path.empty() || !seams().startDetached) return false;
  const auto full = absolutePath(path);
  if (full.empty()) return false;
  // A file:// URL can never be taken for an option of xdg-open.
  return seams().startDetached("xdg-open", std::vector<std::string>{fileURL(full)});
}

bool Workspace::openURL(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative() || parsed.scheme().isEmpty() || !seams().startDetached) return false;
  return seams().startDetached("xdg-open", std::vector<std::string>{parsed.toString(QUrl::FullyEncoded).toStdString()});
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
