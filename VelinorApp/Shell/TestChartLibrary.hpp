#pragma once
// The test charts: the ones shipped in the resources' TestCharts folder,
// seeded into the user's chart library whenever the bundle version changes,
// and the user's own charts in that library. Main thread; every listing reads
// the folders afresh.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace app {

class TestChartLibrary {
 public:
  struct Chart {
    std::filesystem::path url;
    std::string name;
    bool isCalibrationTarget = false;
    friend bool operator==(const Chart&, const Chart&) = default;
  };

  static const std::set<std::string>& chartImageExtensions();
  static const std::set<std::string>& companionExtensions();
  static constexpr const char* seedVersionKey = "VLNTestChartSeedBundleVersion";
  // A digest of the shipped chart files last seeded: charts changed within
  // one bundle version are seeded too.
  static constexpr const char* chartSetKey = "VLNTestChartSeedChartSet";

  // <support folder>/Resources/TestCharts, made when missing; none when the
  // support folder cannot be had.
  static std::optional<std::filesystem::path> libraryFolderURL();
  static std::vector<std::filesystem::path> resourceChartFiles();
  // Copies the resource files into the library when the bundle version is
  // new, and renews the copies already there when the shipped charts changed
  // within a version. Each copy goes beside its place and is renamed over
  // it; a file of the same name with the same bytes stays, and our own
  // unchanged copy of an earlier chart is replaced. Any other file of that
  // name is the user's: a new bundle version moves it to the trash first,
  // changed charts within a version leave it alone. The version and chart
  // set are stored once every file is in, so a failure is tried again at the
  // next launch. Failures are logged.
  static void seedLibraryIfNeeded();
  static std::vector<Chart> builtInCharts();
  static std::vector<Chart> userCharts();
  static bool isTestChart(const std::filesystem::path& file);
  static bool isInkSeparationChart(const std::string& name);
  // The charts copied into the library (beside, then renamed over); the
  // destinations of those that went in, in order. Failures are logged.
  static std::vector<std::filesystem::path> addCharts(const std::vector<std::filesystem::path>& files);
  // Charts in the Finder's name order; equal names keep their order.
  static void sortByName(std::vector<Chart>& charts);
};

}  // namespace app
