#pragma once
// A loopback HTTP server that answers IPP POSTs as a test tells it: an IPP
// body with status 200, another HTTP status, or silence. It keeps every
// request body it read. Listens on 127.0.0.1 only; CUPS_SERVER points at it
// while it lives.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class IppResponder {
 public:
  struct Answer {
    int httpStatus = 200;
    std::vector<std::uint8_t> body;
    bool silent = false;  // read the request, never answer
  };

  IppResponder();
  ~IppResponder();
  IppResponder(const IppResponder&) = delete;
  IppResponder& operator=(const IppResponder&) = delete;

  void answer(Answer answer);
  std::vector<std::vector<std::uint8_t>> requests() const;
  int port() const { return port_; }

  // An IPP answer with that status and request id 1, then the groups, each
  // a list of (tag, name, value) attributes after its delimiter tag 0x04.
  struct Attribute {
    std::uint8_t tag;
    std::string name;
    std::string value;
  };
  static std::vector<std::uint8_t> ippAnswer(std::uint16_t status,
                                             const std::vector<std::vector<Attribute>>& printerGroups);

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex lock_;
  Answer answer_;
  std::vector<std::vector<std::uint8_t>> requests_;
  std::vector<int> silentClients_;
  std::thread thread_;
  std::string previousServer_;
  bool hadServer_ = false;
};

}  // namespace testsupport
