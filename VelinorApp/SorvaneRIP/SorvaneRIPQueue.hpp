#pragma once
// A SorvaneRIP print queue as its PPD describes it (the *Sorvane keywords
// the driver's queue tool writes), the list of installed queues and the
// profile files in a queue's folder. Snapshots: nothing is cached.

#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct SorvaneRIPQueue {
  struct Resolution {
    std::string choice;
    std::string text;
    std::string driverName;
    friend bool operator==(const Resolution&, const Resolution&) = default;
  };
  struct ProfileFile {
    std::string name;
    std::filesystem::path file;
    friend bool operator==(const ProfileFile&, const ProfileFile&) = default;
  };

  std::string name;
  std::string driver;
  long long channels = 0;
  std::vector<std::string> inkCodes;
  std::vector<std::string> slotOrder;
  std::vector<Resolution> resolutions;
  std::optional<std::string> defaultResolutionChoice;
  std::filesystem::path curvesRoot;

  friend bool operator==(const SorvaneRIPQueue&, const SorvaneRIPQueue&) = default;

  // No value when the text has no "*SorvaneDriverId" with a value. A queue
  // name that is not one path component (empty, ".", "..", "/" or NUL in it)
  // counts as missing, and so does a curves root that is not absolute, is
  // "/" or has "." or ".." parts: the defaults stand in.
  static std::optional<SorvaneRIPQueue> fromPPDText(std::string_view ppdText, const std::string& defaultName);
  // A PPD as stored (gzip or plain): a SorvaneRIP queue only when its first
  // 16384 bytes of text hold the driver id.
  static std::optional<SorvaneRIPQueue> fromPPD(std::span<const std::uint8_t> ppd, const std::string& defaultName);
  // Every SorvaneRIP queue of the PPD files in DriverRoots::cupsPPDFolder, by
  // name; the PPDs are read through the print layer, so a file this user may
  // not read comes from the server.
  static std::vector<SorvaneRIPQueue> installedQueues();
  // The driver's own root, when a PPD names none.
  static std::filesystem::path defaultCurvesRoot();
  static bool isSafeQueueFolderName(std::string_view name);
  static bool isSafeCurvesRoot(const std::filesystem::path& root);

  // curvesRoot / name; none when either is unsafe.
  std::optional<std::filesystem::path> curvesFolderURL() const;
  std::vector<ProfileFile> profileFiles() const;
};

}  // namespace app
