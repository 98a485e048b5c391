/*
 * Carries one IPP request through libcups' HTTP calls: connect, send the headers, write the body,
 * wait for the status, read the answer. A single Deadline spans all these steps, consulted both by
 * the loops here and by the wait callback. A failure at any step returns an empty optional, and
 * the owning pointer closes the connection on the way out.
 */
#include "platform/print/IppRequest.hpp"

#include <cups/cups.h>

#include <memory>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Deadline {
  Clock::time_point at;
  bool passed() const { return Clock::now() >= at; }
};

// Called by libcups each time a wait times out: keep waiting until the
// deadline has passed.
int keepWaiting(http_t*, void* data) { return static_cast<Deadline*>(data)->passed() ? 0 : 1; }

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> postIppRequest(std::span<const std::uint8_t> body,
                                                        std::chrono::duration<double> timeout,
                                                        std::size_t maximumAnswerBytes) {
  // The half second is added once for the whole exchange: a timeout of 2 s gives 2.5 s from here,
  // not per step.
  Deadline deadline{Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout) +
                    std::chrono::milliseconds(500)};
  int connectMilliseconds =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline.at - Clock::now()).count());
  if (connectMilliseconds <= 0) return std::nullopt;
  std::unique_ptr<http_t, HttpClose> http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                                       cupsEncryption(), 1, connectMilliseconds, nullptr));
  if (!http) return std::nullopt;
  // The connection keeps the address of deadline, which is declared before http and so destroyed
  // after it. The short 0.1 s wait lets a silent server be given up close to the deadline.
  httpSetTimeout(http.get(), 0.1, keepWaiting, &deadline);

  httpClearFields(http.get());
  httpSetField(http.get(), HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  httpSetLength(http.get(), body.size());
  if (httpPost(http.get(), "/") != 0) return std::nullopt;
  const char* bytes = reinterpret_cast<const char*>(body.data());
  std::size_t sent = 0;
  // httpWrite2 may take only part of the body, so the rest goes out from offset sent.
  while (sent < body.size()) {
    ssize_t wrote = httpWrite2(http.get(), bytes + sent, body.size() - sent);
    if (wrote <= 0 || deadline.passed()) return std::nullopt;
    sent += static_cast<std::size_t>(wrote);
  }
  http_status_t status;
  do {
    status = httpUpdate(http.get());
  } while (status == HTTP_STATUS_CONTINUE && !deadline.passed());
  if (status != HTTP_STATUS_OK || deadline.passed()) return std::nullopt;

  off_t expected = httpGetLength2(http.get());
  // A length of 0, as with a chunked answer, says nothing about the size; the limit is then
  // enforced on the bytes as they arrive.
  if (expected > 0 && static_cast<std::uintmax_t>(expected) > maximumAnswerBytes) return std::nullopt;
  std::vector<std::uint8_t> answer;
  char chunk[16384];
  for (;;) {
    ssize_t got = httpRead2(http.get(), chunk, sizeof chunk);
    if (got < 0 || deadline.passed()) return std::nullopt;
    if (got == 0) break;
    answer.insert(answer.end(), chunk, chunk + got);
    if (answer.size() > maximumAnswerBytes) return std::nullopt;
  }
  if (expected > 0 && answer.size() < static_cast<std::size_t>(expected)) return std::nullopt;
  return answer;
}

}  // namespace platform
