#pragma once
// Facts about the machine and this process, read from the kernel.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct OperatingSystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

class SystemInfo {
 public:
  // When this process started.
  static std::chrono::system_clock::time_point processStartTime();
  // /sys/class/dmi/id/product_name, or "unknown".
  static std::string hardwareModel();
  // The kernel's version (uname's release, as "6.1.0").
  static OperatingSystemVersion operatingSystemVersion();
  // major.minor.patch in decimal.
  static std::string operatingSystemVersionString();
  // The distribution's name from /etc/os-release ("Debian GNU/Linux 12
  // (bookworm)"), or "Linux".
  static std::string operatingSystemName();
  // The processor's model name from /proc/cpuinfo, or "unknown".
  static std::string processorModel();
  // The machine's memory (MemTotal of /proc/meminfo) in bytes; 0 when unknown.
  static std::uint64_t physicalMemory();
  // The versions of the libraries this layer runs on, as "ICU 72.1", "libzip 1.9.2", "nettle 3.8".
  static std::vector<std::string> libraryVersions();
  // Processors this process may run on.
  static int activeProcessorCount();
  // Memory this process holds in RAM or swap that no other process shares
  // (anonymous and shared-memory pages plus swap), in bytes; 0 when unknown.
  static std::uint64_t physicalFootprint();
};

}  // namespace platform
