#pragma once
// Helpers the format tests share: fixture bytes and a pass through `jq -S .`.
#include "tests/support/TemporaryHome.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace formatstest {

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

inline std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(testsupport::fixturesDir() / "formats" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `jq -S .` prints for the text, or none when jq fails.
inline std::optional<std::string> throughJQ(const std::string& text) {
  const auto path = testsupport::temporaryHome() / "jq-input.json";
  std::ofstream(path, std::ios::binary) << text;
  const std::string command = "jq -S . '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

}  // namespace formatstest
