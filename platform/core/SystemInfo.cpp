/*
 * Answers questions about the machine and the running process from /proc, /sys, the os-release
 * files and a few system calls. Nothing is cached, so each call reads its source again. A source
 * that is missing or cannot be parsed gives a fallback such as zero, "unknown", "Linux" or the
 * current time, not an error. The memory figures share one parser for lines in kilobytes, and the
 * hardware and processor names are made valid UTF-8 before they are returned.
 */
#include "platform/core/SystemInfo.hpp"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <nettle/version.h>
#include <unicode/uversion.h>
#include <zip.h>

namespace platform {
namespace {

// A file that cannot be opened gives an empty string, which the callers treat as an unknown value.
std::string firstLine(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// A "Name:   123 kB" line of /proc/self/status, in bytes.
std::uint64_t statusKilobytes(const std::string& status, std::string_view name) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    // The colon must follow the name directly, so a search for "Rss" would not stop at "RssAnon:".
    if (line.rfind(name, 0) != 0 || line.size() <= name.size() || line[name.size()] != ':') continue;
    std::string value = trim(line.substr(name.size() + 1));
    // Cuts the unit off: "2048 kB" becomes "2048", which is returned as 2097152 bytes.
    if (const auto space = value.find(' '); space != std::string::npos) value.erase(space);
    if (auto number = parseInteger(value); number && *number >= 0) return static_cast<std::uint64_t>(*number) * 1024;
  }
  return 0;
}

}  // namespace

std::chrono::system_clock::time_point SystemInfo::processStartTime() {
  // Field 22 of /proc/self/stat counts clock ticks since boot; the command
  // name (field 2) may hold spaces, so fields are counted after its ')'.
  const std::string stat = firstLine("/proc/self/stat");
  const auto close = stat.rfind(')');
  std::optional<std::int64_t> ticks;
  if (close != std::string::npos) {
    // Skips the bracket and the space after it, so the first field read is number 3, where the
    // count below starts.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int index = 3; fields >> field; ++index) {
      if (index == 22) {
        ticks = parseInteger(field);
        break;
      }
    }
  }
  std::optional<std::int64_t> bootTime;
  std::ifstream procStat("/proc/stat");
  for (std::string line; std::getline(procStat, line);) {
    // The boot time in whole seconds since the epoch.
    if (line.rfind("btime ", 0) == 0) bootTime = parseInteger(trim(line.substr(6)));
  }
  const long hertz = ::sysconf(_SC_CLK_TCK);
  // All three values are needed to place the start in time; without one of them the current time
  // stands in.
  if (!ticks || !bootTime || hertz <= 0) return std::chrono::system_clock::now();
  // At 100 ticks per second, 12345 ticks put the start 123.45 seconds after boot; dividing as
  // double keeps the fraction.
  return std::chrono::system_clock::time_point(std::chrono::seconds(*bootTime)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(
             std::chrono::duration<double>(static_cast<double>(*ticks) / static_cast<double>(hertz)));
}

std::string SystemInfo::hardwareModel() {
  const std::string model = trimWhitespaceAndNewlines(firstLine("/sys/class/dmi/id/product_name"));
  if (model.empty()) return "unknown";
  return isValidUTF8(model) ? model : fromCodePoints(codePoints(model));  // invalid bytes become U+FFFD
}

OperatingSystemVersion SystemInfo::operatingSystemVersion() {
  OperatingSystemVersion version;
  utsname name{};
  if (::uname(&name) != 0) return version;
  // "6.1.0-18-amd64": the leading numbers, separated by dots.
  int* parts[] = {&version.major, &version.minor, &version.patch};
  std::string_view release(name.release);
  std::size_t pos = 0;
  // Only the first nine digits of a part are parsed, so the largest value, 999999999, fits an int.
  // "6.1.0-18-amd64" ends at the hyphen with 6, 1 and 0; "5.10" leaves patch at 0.
  for (int i = 0; i < 3 && pos < release.size(); ++i) {
    std::size_t end = pos;
    while (end < release.size() && release[end] >= '0' && release[end] <= '9') ++end;
    // A part without digits ends the scan; it and the parts after it stay 0.
    if (end == pos) break;
    *parts[i] = static_cast<int>(parseInteger(release.substr(pos, std::min<std::size_t>(end - pos, 9))).value_or(0));
    if (end >= release.size() || release[end] != '.') break;
    pos = end + 1;
  }
  return version;
}

std::string SystemInfo::operatingSystemVersionString() {
  const auto v = operatingSystemVersion();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

std::string SystemInfo::operatingSystemName() {
  // The second file is read only when the first is missing or holds no usable name.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string value = line.substr(12);
      // Quotes go only as a matching pair around the whole value; the size check keeps a lone
      // quote from counting as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      if (!value.empty()) return value;
    }
  }
  return "Linux";
}

std::string SystemInfo::processorModel() {
  std::ifstream file("/proc/cpuinfo");
  for (std::string line; std::getline(file, line);) {
    // "model name" on x86, "Model" or "cpu model" elsewhere.
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trimWhitespaceAndNewlines(line.substr(0, colon));
    // The whole key is compared, so the x86 line "model", which holds a number, is not taken for
    // the name.
    if (key != "model name" && key != "cpu model" && key != "Model") continue;
    const std::string value = trimWhitespaceAndNewlines(line.substr(colon + 1));
    if (!value.empty()) return isValidUTF8(value) ? value : fromCodePoints(codePoints(value));
  }
  return "unknown";
}

std::uint64_t SystemInfo::physicalMemory() {
  std::ifstream file("/proc/meminfo");
  std::stringstream contents;
  contents << file.rdbuf();
  // /proc/meminfo has the same line layout as /proc/self/status, so the same parser serves both.
  return statusKilobytes(contents.str(), "MemTotal");
}

std::vector<std::string> SystemInfo::libraryVersions() {
  UVersionInfo icu{};
  u_getVersion(icu);
  char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(icu, icuText);
  return {std::string("ICU ") + icuText, std::string("libzip ") + zip_libzip_version(),
          "nettle " + std::to_string(nettle_version_major()) + "." + std::to_string(nettle_version_minor())};
}

int SystemInfo::activeProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask respects limits set on this process, as by taskset, which a plain count of
  // the machine's processors can miss.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when it cannot tell; callers still get at least 1.
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

std::uint64_t SystemInfo::physicalFootprint() {
  std::ifstream file("/proc/self/status");
  std::stringstream contents;
  contents << file.rdbuf();
  // One text serves the three look-ups, so the figures come from the same reading. A line that is
  // absent adds 0.
  const std::string status = contents.str();
  return statusKilobytes(status, "RssAnon") + statusKilobytes(status, "RssShmem") + statusKilobytes(status, "VmSwap");
}

}  // namespace platform
