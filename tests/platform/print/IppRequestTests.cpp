#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "platform/print/IppRequest.hpp"
#include "tests/support/CupsRig.hpp"

namespace {

using namespace std::chrono_literals;

// CUPS-Get-Printers asking for printer-info and printer-state-reasons.
std::vector<std::uint8_t> getPrintersRequest() {
  std::vector<std::uint8_t> body{2, 0, 0x40, 0x02, 0, 0, 0, 1, 0x01};
  auto attribute = [&](std::uint8_t tag, const std::string& name, const std::string& value) {
    body.push_back(tag);
    body.push_back(static_cast<std::uint8_t>(name.size() >> 8));
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    body.push_back(static_cast<std::uint8_t>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
  };
  attribute(0x47, "attributes-charset", "utf-8");
  attribute(0x48, "attributes-natural-language", "en");
  attribute(0x44, "requested-attributes", "printer-info");
  attribute(0x44, "", "printer-state-reasons");
  body.push_back(0x03);
  return body;
}

struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

ssize_t readBytes(void* context, ipp_uchar_t* buffer, size_t wanted) {
  auto* reader = static_cast<Reader*>(context);
  std::size_t n = std::min(wanted, reader->bytes->size() - reader->at);
  std::memcpy(buffer, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<ssize_t>(n);
}

TEST(IppRequest, GetPrintersAnswerNamesTheRigsPrinters) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  rig.addModelQueue("r2400", "gutenprint.5.3://escp2-r2400/expert");
  auto request = getPrintersRequest();
  ASSERT_EQ(request.size(), 135u);
  auto answer = platform::postIppRequest(request, 2s);
  ASSERT_TRUE(answer);

  Reader reader{&*answer};
  ipp_t* response = ippNew();
  ASSERT_EQ(ippReadIO(&reader, readBytes, 1, nullptr, response), IPP_STATE_DATA);
  EXPECT_EQ(ippGetStatusCode(response), IPP_STATUS_OK);
  std::set<std::string> names;
  for (ipp_attribute_t* a = ippFindAttribute(response, "printer-info", IPP_TAG_TEXT); a;
       a = ippFindNextAttribute(response, "printer-info", IPP_TAG_TEXT))
    names.insert(ippGetString(a, 0, nullptr));
  ippDelete(response);
  EXPECT_EQ(names, (std::set<std::string>{"Studio Keep", "r2400"}));
}

// A loopback server that answers every connection with the given bytes, or
// never answers when they are empty.
class FakeServer {
 public:
  explicit FakeServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        int connection = ::accept(fd_, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        // The whole request first: headers and the 135-byte body.
        std::string received;
        while (received.find("\r\n\r\n") == std::string::npos ||
               received.size() < received.find("\r\n\r\n") + 4 + 135) {
          ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
          if (got <= 0) break;
          received.append(buffer, static_cast<std::size_t>(got));
        }
        if (reply_.empty()) {
          while (!stopping_ && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
          }
        } else {
          ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        }
        ::close(connection);
      }
    });
    std::string server = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
  }
  ~FakeServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
  }

 private:
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

TEST(IppRequest, OnlyAWholeHttp200AnswerCounts) {
  auto request = getPrintersRequest();
  {
    FakeServer truncated("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 100\r\n\r\n0123456789");
    EXPECT_FALSE(platform::postIppRequest(request, 1s));
  }
  {
    FakeServer refused("HTTP/1.1 403 Forbidden\r\nContent-Type: application/ipp\r\nContent-Length: 9\r\n\r\n" +
                       std::string("\x02\x00\x04\x00\x00\x00\x00\x01\x03", 9));
    EXPECT_FALSE(platform::postIppRequest(request, 1s));
  }
  {
    FakeServer whole("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 9\r\n\r\n" +
                     std::string("\x02\x00\x00\x00\x00\x00\x00\x01\x03", 9));
    auto answer = platform::postIppRequest(request, 1s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 9u);
    EXPECT_FALSE(platform::postIppRequest(request, 1s, 8));  // above the cap
  }
  {
    FakeServer silent("");
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::postIppRequest(request, 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  }
}

}  // namespace
