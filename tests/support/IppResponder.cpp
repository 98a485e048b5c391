/*
 * A background thread polls a loopback socket and takes one connection at a time: it reads the
 * request, records its body and sends back the answer set at that moment. The test's thread sets
 * answers and fetches recorded bodies, so both are guarded by one mutex. An answer therefore has
 * to be set before the request it is meant for, and it stays in force until replaced. Building an
 * answer's IPP bytes is separate and touches no server state.
 */
#include "tests/support/IppResponder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Two bytes, high one first: 300 becomes 0x01 0x2C. A length above 65535 would lose its upper
// bits.
void appendLength(std::vector<std::uint8_t>& to, std::size_t n) {
  to.push_back(static_cast<std::uint8_t>(n >> 8));
  to.push_back(static_cast<std::uint8_t>(n & 0xFF));
}

// False on timeout, error or a closed connection alike. The timeout covers one wait, not the whole
// request.
bool readSome(int fd, std::string& into, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

IppResponder::IppResponder() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("IppResponder: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0)
    throw std::runtime_error("IppResponder: cannot listen");
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Copied before setenv, which may invalidate the pointer. The flag tells an empty variable from
  // an unset one.
  if (const char* previous = std::getenv("CUPS_SERVER")) {
    hadServer_ = true;
    previousServer_ = previous;
  }
  ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
  thread_ = std::thread([this] { serve(); });
}

IppResponder::~IppResponder() {
  // The thread must be joined before the descriptors it uses are closed. When idle it notices the
  // flag within about 50 ms; a request in progress is finished first.
  stopping_ = true;
  thread_.join();
  for (int fd : silentClients_) ::close(fd);
  ::close(listener_);
  if (hadServer_) ::setenv("CUPS_SERVER", previousServer_.c_str(), 1);
  else ::unsetenv("CUPS_SERVER");
}

void IppResponder::answer(Answer a) {
  std::lock_guard guard(lock_);
  answer_ = std::move(a);
}

std::vector<std::vector<std::uint8_t>> IppResponder::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void IppResponder::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) handle(client);
  }
}

void IppResponder::handle(int client) {
  std::string data;
  std::size_t headerEnd = std::string::npos;
  while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
    if (!readSome(client, data, 3000)) {
      ::close(client);
      return;
    }
  std::size_t contentLength = 0;
  std::string headers = data.substr(0, headerEnd);
  for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (const auto at = headers.find("content-length:"); at != std::string::npos)
    contentLength = std::strtoul(headers.c_str() + at + 15, nullptr, 10);
  const bool chunked = headers.find("transfer-encoding: chunked") != std::string::npos;
  // The reads above may already have taken in part of the body.
  std::string body = data.substr(headerEnd + 4);
  if (chunked) {
    // Reads chunks until the last one.
    std::string decoded;
    for (;;) {
      auto line = body.find("\r\n");
      while (line == std::string::npos && readSome(client, body, 3000)) line = body.find("\r\n");
      if (line == std::string::npos) break;
      const std::size_t size = std::strtoul(body.c_str(), nullptr, 16);
      // Waits for size line, data and both line ends: for "5\r\nhello\r\n", line is 1 and 1 + 2 +
      // 5 + 2 = 10 bytes are needed.
      while (body.size() < line + 2 + size + 2 && readSome(client, body, 3000)) {
      }
      if (size == 0) break;
      decoded += body.substr(line + 2, size);
      body.erase(0, line + 2 + size + 2);
    }
    body = decoded;
  } else {
    while (body.size() < contentLength && readSome(client, body, 3000)) {
    }
  }
  Answer a;
  {
    // Recorded before the reply goes out, so a client that has its answer finds its request in the
    // list. The copy lets the lock go before the slow send.
    std::lock_guard guard(lock_);
    requests_.emplace_back(body.begin(), body.end());
    a = answer_;
  }
  if (a.silent) {
    // Kept open until destruction, so the client goes on waiting instead of seeing the connection
    // close.
    silentClients_.push_back(client);
    return;
  }
  std::string reply = "HTTP/1.1 " + std::to_string(a.httpStatus) + (a.httpStatus == 200 ? " OK" : " Error") +
                      "\r\nContent-Type: application/ipp\r\nConnection: close\r\nContent-Length: " +
                      std::to_string(a.body.size()) + "\r\n\r\n";
  reply.append(a.body.begin(), a.body.end());
  std::size_t sent = 0;
  while (sent < reply.size()) {
    // May send only part, hence the loop. MSG_NOSIGNAL turns a vanished client into an error
    // instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(client);
}

std::vector<std::uint8_t> IppResponder::ippAnswer(std::uint16_t status,
                                                  const std::vector<std::vector<Attribute>>& printerGroups) {
  // Version 2.0, the status high byte first, request id 1 in four bytes, then the tag opening the
  // operation attributes.
  std::vector<std::uint8_t> bytes{0x02, 0x00, static_cast<std::uint8_t>(status >> 8),
                                  static_cast<std::uint8_t>(status & 0xFF), 0, 0, 0, 1, 0x01};
  const auto put = [&](const Attribute& a) {
    bytes.push_back(a.tag);
    appendLength(bytes, a.name.size());
    bytes.insert(bytes.end(), a.name.begin(), a.name.end());
    appendLength(bytes, a.value.size());
    bytes.insert(bytes.end(), a.value.begin(), a.value.end());
  };
  put({0x47, "attributes-charset", "utf-8"});
  put({0x48, "attributes-natural-language", "en"});
  for (const auto& group : printerGroups) {
    bytes.push_back(0x04);
    for (const Attribute& a : group) put(a);
  }
  bytes.push_back(0x03);
  return bytes;
}

}  // namespace testsupport
