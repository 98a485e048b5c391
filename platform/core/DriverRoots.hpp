#pragma once
// The folders of the outside drivers and of the print and colour systems.
// They are settings: the application may set them, the environment may
// override the defaults (VELINOR_QTR_ROOT, VELINOR_SORVANERIP_ROOT,
// VELINOR_SORVANE_TOOLS_DIR, VELINOR_CUPS_PPD_DIR, VELINOR_ICC_SYSTEM_DIR,
// VELINOR_ICC_LOCAL_DIR, VELINOR_ICC_USER_DIR, VELINOR_LIGHTROOM_DIR,
// VELINOR_LIGHTROOM_PREFERENCES), and tests point them at
// fixture trees. docs/ARCHITECTURE.md lists the defaults.

#include <filesystem>

namespace platform {

struct DriverRoots {
  // QuadToneRIP: holds bin, ppd, quadtone and filter.
  std::filesystem::path quadToneRIP;
  // SorvaneRIP: holds SorvaneRIP.bundle and Curves.
  std::filesystem::path sorvaneRIP;
  // Where the SorvaneRIP tools are found when not in its bundle.
  std::filesystem::path sorvaneTools;
  // ICC profile folders: the system's own profiles (sRGB among them), the
  // ones installed for all users, and the user's.
  std::filesystem::path systemColorProfiles;
  std::filesystem::path localColorProfiles;
  std::filesystem::path userColorProfiles;
  // The print system's queue PPD files.
  std::filesystem::path cupsPPDFolder;
  // Lightroom Classic's support folder (its plug-ins under Modules) and its
  // preferences; nothing makes them on Linux.
  std::filesystem::path lightroomSupport;
  std::filesystem::path lightroomPreferences;

  bool operator==(const DriverRoots&) const = default;

  // The built-in defaults with the environment's overrides applied.
  static DriverRoots defaults();
  // The roots in force: the last ones set, else defaults().
  static DriverRoots current();
  static void setCurrent(DriverRoots roots);
  // Back to defaults().
  static void reset();
};

}  // namespace platform
