#pragma once
// One IPP request over HTTP to the configured CUPS server (CUPS_SERVER or
// client.conf; the layer never picks one).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

constexpr std::size_t maximumIppAnswerBytes = 8 * 1024 * 1024;

// POSTs the body to "/" as "application/ipp" and gives the answer's body,
// only for HTTP status 200. Absent on a refused connection, another status,
// an answer shorter than its Content-Length, one above maximumAnswerBytes,
// or when the whole exchange does not end within timeout + 0.5 s.
std::optional<std::vector<std::uint8_t>> postIppRequest(std::span<const std::uint8_t> body,
                                                        std::chrono::duration<double> timeout,
                                                        std::size_t maximumAnswerBytes = maximumIppAnswerBytes);

}  // namespace platform
