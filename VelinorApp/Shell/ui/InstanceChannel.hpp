#pragma once
// One running velinor per user: the first launch listens on a local socket
// in the user's runtime folder; a later launch hands its files over that
// socket and ends. A message is a 4-byte big-endian length and that many
// bytes: each path as a 4-byte big-endian length and its bytes. The answer
// is one byte. Which launch is the first is settled by a lock on a file
// beside the socket, held for the life of the process, so two launches at
// the same moment cannot both become it. Without a usable runtime folder
// nothing is forwarded and every launch runs on its own.
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace app {

class InstanceChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t maximumMessageSize = 1u << 20;

  // $XDG_RUNTIME_DIR/velinor/instance, the folder made 0700; none when the
  // runtime folder is unset, not absolute, or the folder is not ours alone.
  static std::optional<std::filesystem::path> defaultSocketPath();

  explicit InstanceChannel(std::optional<std::filesystem::path> socketPath = defaultSocketPath(),
                           QObject* parent = nullptr);
  ~InstanceChannel() override;

  enum class Claim {
    first,       // this launch runs (and listens, when it can)
    handedOver,  // a running instance took the files; this launch ends
    unanswered,  // an instance runs but did not take the files in time
  };
  // Settles this launch's part: the holder of the instance lock listens for
  // later launches; any other launch hands its files to the holder, waiting
  // up to `patience` for it to answer (it may be starting at this moment).
  Claim claim(const std::vector<std::filesystem::path>& files,
              std::function<void(std::vector<std::filesystem::path>)> received,
              std::chrono::milliseconds patience = std::chrono::seconds(10));

  // Hands the files to a running instance; true when it took them.
  bool forward(const std::vector<std::filesystem::path>& files,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Listens for later launches; their files go to `received` on the main
  // thread. A socket nobody answers on is stale and replaced. False when
  // there is no socket path or it cannot be listened on.
  bool listen(std::function<void(std::vector<std::filesystem::path>)> received);

  // The wire form, for both ends.
  static std::string encode(const std::vector<std::filesystem::path>& files);
  // None for a malformed or oversized message; `complete` false while more
  // bytes are due.
  static std::optional<std::vector<std::filesystem::path>> decode(const std::string& bytes, bool& complete);

 private:
  void accept();

  std::optional<std::filesystem::path> path_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void(std::vector<std::filesystem::path>)> received_;
};

}  // namespace app
