#pragma once
// One running velinor per user: the first launch listens on a local socket
// in the user's runtime folder; a later launch hands its files over that
// socket and ends. A message is a 4-byte big-endian length and that many
// bytes: each path as a 4-byte big-endian length and its bytes. A hand-over
// is one such message on one connection: the running instance answers "1",
// the later launch confirms with "2", and only then are the files opened, so
// a launch that gave up (and said so) leaves nothing to be opened later.
// Once they went to the windows the instance says "3"; an instance that
// begins to quit before that closes the connection instead, and the launch
// waits for its end as for any quitting instance.
// Files confirmed while other hand-overs are still pending open together,
// each once, and so do this launch's own files with what launches started
// at the same moment hand over. A file is not opened again for a launch
// that started before it was opened (the same file given to launches
// started together); a launch started later opens it again. A hand-over left unconfirmed (its launch
// stopped) is dropped after `confirmationLimit`, so it holds back no other.
// More paths than one message holds go as several hand-overs. Which launch
// is the first is settled by a lock on a file beside the socket, held for
// the life of the process, so two launches at the same moment cannot both
// become it. Without a usable runtime folder nothing is forwarded and every
// launch runs on its own. A quitting instance (its windows gone, its sends
// and rows still being finished) stops listening and says so in a file
// beside the socket, so a later launch waits for it to end and then runs,
// instead of handing files to windows that are gone.
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLocalServer;

namespace app {

class InstanceChannel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t maximumMessageSize = 1u << 20;
  static constexpr std::chrono::milliseconds confirmationLimit{3000};

  // $XDG_RUNTIME_DIR/velinor/instance, the folder made 0700; none when the
  // runtime folder is unset, not absolute, or the folder cannot be made or
  // is not ours alone (those two logged).
  static std::optional<std::filesystem::path> defaultSocketPath();

  explicit InstanceChannel(std::optional<std::filesystem::path> socketPath = defaultSocketPath(),
                           QObject* parent = nullptr);
  ~InstanceChannel() override;

  enum class Claim {
    first,       // this launch runs (and listens, when it can)
    handedOver,  // a running instance took the files; this launch ends
    unanswered,  // an instance runs but did not take the files in time
    stopped,     // `stop` said to give up while waiting; nothing was handed over
    quitting,    // the instance was quitting and had not ended within `quittingPatience`
  };
  // How long a launch waits for a quitting instance to end.
  static constexpr std::chrono::seconds quittingPatience{120};
  // Settles this launch's part: the holder of the instance lock listens for
  // later launches; any other launch hands its files to the holder, waiting
  // up to `patience` for it to answer (it may be starting at this moment),
  // and asking `stop` several times a second whether to give up. A holder
  // that is quitting is waited for up to `quittingPatience` instead, and
  // `holderQuitting` is called once when that wait begins.
  Claim claim(const std::vector<std::filesystem::path>& files,
              std::function<void(std::vector<std::filesystem::path>)> received,
              std::chrono::milliseconds patience = std::chrono::seconds(10),
              const std::function<bool()>& stop = {}, const std::function<void()>& holderQuitting = {});

  enum class Forward {
    handedOver,
    noInstance,  // nobody listens, or the instance ended before it answered
    timedOut,
    stopped,
  };
  // Hands the files to a running instance, waiting up to `timeout` for its
  // answer; anything but handedOver leaves nothing behind at the instance
  // but the first `handed` files, when they took several messages.
  Forward handOver(const std::vector<std::filesystem::path>& files, std::chrono::milliseconds timeout,
                   const std::function<bool()>& stop = {});
  Forward handOver(const std::vector<std::filesystem::path>& files, std::chrono::milliseconds timeout,
                   const std::function<bool()>& stop, std::size_t& handed);
  bool forward(const std::vector<std::filesystem::path>& files,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return handOver(files, timeout) == Forward::handedOver;
  }
  // Listens for later launches; their files go to `received` on the main
  // thread. A socket nobody answers on is stale and replaced. False when
  // there is no socket path or it cannot be listened on (logged).
  bool listen(std::function<void(std::vector<std::filesystem::path>)> received);
  // This launch's own files, for the first launch: they go to what `claim`
  // was given with the hand-overs that arrive in the same moment, each file
  // once; straight there without a socket.
  void openOwnFiles(std::vector<std::filesystem::path> files);

  // The wire form, for both ends.
  static std::string encode(const std::vector<std::filesystem::path>& files);
  // The files in runs that each encode within maximumMessageSize, in order.
  static std::vector<std::vector<std::filesystem::path>> inMessages(const std::vector<std::filesystem::path>& files);
  // None for a malformed or oversized message; `complete` false while more
  // bytes are due.
  static std::optional<std::vector<std::filesystem::path>> decode(const std::string& bytes, bool& complete);

  // The name the socket is reached by: its path, or when that is too long
  // for a socket address, the same file through this process's descriptor
  // of its folder (/proc/self/fd/N/instance), which always fits.
  QString socketName();

  // This instance quits: it stops listening and tells later launches to
  // wait for its end. Runs when the application is about to quit.
  void quitting();
  // Whether the holder of the instance lock said it is quitting.
  bool holderIsQuitting() const;

 private:
  std::optional<std::filesystem::path> quittingMarker() const;
  void accept();
  Forward handOverOne(const std::vector<std::filesystem::path>& files, std::chrono::steady_clock::time_point deadline,
                      const std::function<bool()>& stop);
  // When a launch started, on the clock of `bootTime`.
  using Started = std::chrono::nanoseconds;
  static Started bootTime();
  void confirmed(std::vector<std::filesystem::path> files, Started started, QLocalSocket* launch = nullptr);
  void deliverWhenSettled();

  std::optional<std::filesystem::path> path_;
  int lockFd_ = -1;
  int folderFd_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void(std::vector<std::filesystem::path>)> received_;
  // Hand-overs answered but not yet confirmed, and the files confirmed since
  // the last delivery.
  int unconfirmed_ = 0;
  std::vector<std::pair<std::filesystem::path, Started>> batch_;
  // Launches of the confirmed files, told "3" once those are delivered.
  std::vector<QPointer<QLocalSocket>> waitingLaunches_;
  bool deliveryDue_ = false;
  // What was opened lately, and when. A launch waits for its answer at most
  // its patience and the confirmation bound, so one started before an
  // opening arrives well within `rememberedFor` of it.
  static constexpr std::chrono::minutes rememberedFor{1};
  std::map<std::filesystem::path, Started> opened_;
};

}  // namespace app
