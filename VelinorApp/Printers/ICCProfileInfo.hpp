#pragma once
// The RGB printer profiles installed on this computer, and the two filters
// that narrow them to a printer model or to the words of a paper. Stateless:
// callers scan once and keep the list. Nothing fails outward or logs.

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct ICCProfileInfo {
  std::string name;  // the file name without its extension
  std::string path;

  friend bool operator==(const ICCProfileInfo&, const ICCProfileInfo&) = default;

  // Every ".icc"/".icm" file (any case) under the two folders whose header
  // says printer class and RGB data, sorted by name (stable).
  static std::vector<ICCProfileInfo> installedPrinterProfiles();
  // DriverRoots' localColorProfiles, then userColorProfiles.
  static std::vector<std::filesystem::path> profileFolders();
  // Letters, marks and numbers of the text, in order.
  static std::string normalizedKey(const std::string& text);
  static std::vector<std::string> modelTokens(const std::string& printerName);
  // A token matches where no digit follows it in the profile's key, so a
  // P900 does not take the P9000's profiles.
  static std::vector<ICCProfileInfo> profilesMatchingPrinter(const std::string& printerName,
                                                             const std::vector<ICCProfileInfo>& profiles);
  static std::vector<ICCProfileInfo> profilesMatchingPaper(const std::string& text,
                                                           const std::vector<ICCProfileInfo>& profiles);
};

}  // namespace app
