#pragma once
// The PPD of a queue. The file under DriverRoots::cupsPPDFolder is used when
// this user can read it; otherwise the server's copy is fetched into a private
// temporary folder (Debian keeps /etc/cups/ppd files 0640 root:lp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct QueuePPD {
  std::string queue;
  std::vector<std::uint8_t> bytes;  // as stored: a gzip PPD stays compressed
  std::filesystem::path path;       // a file this user can read (for cupsfilter)
  bool fromServer = false;
};

// Larger PPDs are refused.
constexpr std::uintmax_t maximumPPDBytes = 16u * 1024 * 1024;

// The process's folder for the server's copies, in the temporary folder.
constexpr const char* downloadFolderPrefix = "velinor-ppd";

// Absent when the queue has no PPD (a raw queue, an unknown queue, an
// unreachable server). Throws PrintError for a name that is not a queue name
// (invalidQueueName) and for a PPD above maximumPPDBytes (tooLarge), and
// FileError when the server's copy needs a temporary folder and none can be
// made (the sentence says why).
std::optional<QueuePPD> ppdForQueue(const std::string& queue);

// The PPD of every queue the server lists that has one, in the server's order;
// queues whose PPD is refused are left out.
std::vector<QueuePPD> ppdsOfAllQueues();

// The PPDs of the queues named by the files "<queue>.ppd" in
// DriverRoots::cupsPPDFolder, in name order, each read as ppdForQueue reads
// it (so a file this user may not read comes from the server). A folder that
// cannot be listed gives none; queues without a PPD to be had are left out.
std::vector<QueuePPD> ppdsOfListedQueues();

}  // namespace platform
