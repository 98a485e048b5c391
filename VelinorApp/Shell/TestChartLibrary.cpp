/*
 * Keeps a per-user folder of test charts in step with the charts shipped in the resources, and
 * lists both kinds. Seeding compares the bundle version and a digest of the shipped files with
 * what the user defaults hold, then decides file by file, by SHA-256, whether the library's file
 * is an unchanged copy or the user's own. The chart listings and addCharts seed first and then
 * read the folders, so no chart list is held between calls. Files go in through a hidden partial
 * file and a rename, and a lock file makes launches that seed at the same time take turns.
 */
#include "VelinorApp/Shell/TestChartLibrary.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Printers/FinderOrder.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Sha256.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/UserDefaults.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include <nlohmann/json.hpp>

namespace app {

namespace fs = std::filesystem;

namespace {

const platform::SystemLog& log() {
  static const platform::SystemLog instance("com.Ferrowind.VelinorMaster", "app");
  return instance;
}

// The extension without its dot, in lower case: "Wedge.TIF" gives "tif". A file without an
// extension gives an empty string, which is in neither extension set.
std::string lowerExtension(const fs::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return platform::lowercased(extension);
}

bool isChartImage(const fs::path& file) { return TestChartLibrary::chartImageExtensions().count(lowerExtension(file)) != 0; }

// One level, hidden files skipped; none when the folder cannot be listed.
std::optional<std::vector<fs::path>> listFolder(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<fs::path> items;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    if (!it->path().filename().string().starts_with(".")) items.push_back(it->path());
  }
  // A directory iterator promises no order, so the paths are sorted to give the same list each
  // time.
  std::sort(items.begin(), items.end());
  return items;
}

// weakly_canonical follows links in the part of the path that exists and accepts a missing tail,
// so a destination not yet written can be compared too. If it fails, the path is only tidied as
// text.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// Sizes are compared first, so files of different length are not read. A size that cannot be had
// comes back as the largest value, which differs from a real size; when both fail, the error check
// answers false. A file that cannot be read counts as different.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
  try {
    return platform::readFile(a) == platform::readFile(b);
  } catch (const platform::Error&) {
    return false;
  }
}

// Copied beside the destination and renamed over it, so the destination is
// either the old file or the whole new one.
void copyReplacing(const fs::path& source, const fs::path& destination) {
  // The partial file is in the destination's own folder, so the rename stays on one file system
  // and replaces the old file in one step. Its leading dot makes listFolder skip it: "Wedge.tif"
  // is written as ".Wedge.tif.partial". The name is the same for each copy to that destination, so
  // two copies must not run at once.
  const fs::path partial = destination.parent_path() / ("." + destination.filename().string() + ".partial");
  std::error_code error;
  fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(partial, destination, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw fs::filesystem_error("copy", source, destination, error);
  }
}

// The what() text of a filesystem_error usually repeats the paths, which the log line has no need
// of, so only the reason is taken from its code.
std::string failureText(const std::exception& error) {
  if (const auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) return fsError->code().message();
  return error.what();
}

// The charts shipped before, by file name: a library file with one of these
// digests is our copy, unchanged, and gives way to the chart shipped now.
const std::map<std::string, std::set<std::string>>& earlierCopies() {
  static const std::map<std::string, std::set<std::string>> copies{
      {"Ink Separation Target.ti1",
       {"467b4475c7419e401cfb255676eb39e76719a3c162a9e5316198cce4eec540be",
        "7e6daaa223f4ef60b8e3f061b951e5b2330545d5c5827418dfcaf549b0b7d0b2"}},
      {"Ink Separation Target.ti2",
       {"60dc6ea471d7a7326e8ee89231bfcc1b844f035fd09a4e6e02c31aca12be34fa",
        "711d6d0e239fa7affb2e1503f6a671eb290580a8259815a91fd0751bad05f2d3",
        "d9c2b002903754d99afe9eeaa97fe5ec9890289061dfe0a60857f70269f84851"}},
      {"Ink Separation Target.tif",
       {"3e865d21adb71d2713f22bb62ec75c9484df01bd5c4d86560c1d9190dbe8c825",
        "dee4d45c61b7827a617cafcc780b79fe4b65352c9138f3b7c82d317d1cc63862",
        "15aa5f91ee9070ed53c300e1f8f06d1bdd9489aaa10172b9c3170a799f44f4c7"}},
      // Laid out for A4, too tall for Letter; then shuffled in three strips,
      // too large for a RIP queue's Letter page.
      {"Step Wedge 21.ti1",
       {"f1c430e667a037af1c19a2861fa3394c8d09d334fbbed09dde9f567f6ad8accc",
        "465c67e9e65a59b0c28f309f90dedc558966baa81c40967c731ccd23da10a4b4"}},
      {"Step Wedge 21.ti2",
       {"7dca86d47beb6ab8c3b684ce713b1ca18850dc0bec86fe5f47a1e3e8e9c4f077",
        "d5d08c5f8d3751057b0c2c04ca5f2713a98b5a800cbbca2e398d5957d3cf18da"}},
      {"Step Wedge 21.tif",
       {"f16e5d41fe121e231926d3579134e44603d404788c449b58ed6299712e8232c3",
        "b14773e857c69efba5762b02e10260625a097840fbdd54b488f2838f558d49b0"}},
  };
  return copies;
}

// What was seeded, file name to digest, so a later chart set knows its own
// copies.
constexpr const char* seededCopiesKey = "VLNTestChartSeededCopies";

std::map<std::string, std::string> seededCopies() {
  std::map<std::string, std::string> copies;
  const auto stored = platform::UserDefaults::standard().dictionaryValue(seededCopiesKey);
  if (!stored) return copies;
  // Entries that are not strings are passed over; a copy without a usable entry can still be known
  // by earlierCopies.
  for (const auto& [name, digest] : stored->items())
    if (digest.is_string()) copies[name] = digest.get<std::string>();
  return copies;
}

// A copy is ours if its digest is the one recorded when it was seeded, or one listed for that name
// in earlierCopies. The second test covers copies with no record. An edited chart matches neither
// and is treated as the user's.
bool isOurCopy(const std::string& name, const std::string& digest, const std::map<std::string, std::string>& seeded) {
  if (const auto it = seeded.find(name); it != seeded.end() && it->second == digest) return true;
  const auto earlier = earlierCopies().find(name);
  return earlier != earlierCopies().end() && earlier->second.count(digest) != 0;
}

// The shipped files' names and contents, as one digest.
std::string chartSetDigest(const std::vector<fs::path>& files) {
  std::vector<std::string> lines;
  for (const auto& file : files) {
    std::string digest;
    try {
      digest = platform::sha256HexOfFile(file);
    } catch (const platform::Error&) {
      // Unreadable: it counts as changed, and its copy fails below.
    }
    lines.push_back(file.filename().string() + " " + digest);
  }
  // Sorted so that the digest depends on names and contents, not on the order of the files passed
  // in. A renamed, added, removed or changed file gives another digest.
  std::sort(lines.begin(), lines.end());
  platform::Sha256 hash;
  for (const auto& line : lines) hash.update(line + "\n");
  return hash.finishHex();
}

// The chart's path and its name may come from different files: builtInCharts passes the library
// copy as `url` and the shipped file as `namedBy`. The name is the file name without its
// extension, and it alone decides whether the chart is a calibration target.
TestChartLibrary::Chart chartAt(const fs::path& url, const fs::path& namedBy) {
  const std::string name = namedBy.stem().string();
  return {url, name, TestChartLibrary::isInkSeparationChart(name)};
}

}  // namespace

const std::set<std::string>& TestChartLibrary::chartImageExtensions() {
  static const std::set<std::string> extensions{"tif", "tiff", "png"};
  return extensions;
}

const std::set<std::string>& TestChartLibrary::companionExtensions() {
  static const std::set<std::string> extensions{"ti1", "ti2", "ti3", "cgats"};
  return extensions;
}

std::optional<fs::path> TestChartLibrary::libraryFolderURL() {
  const auto resources = ensureFolder({"Resources"});
  if (!resources) return std::nullopt;
  const fs::path folder = *resources / "TestCharts";
  std::error_code ignored;
  // A failure here is not reported: the path is returned all the same, and the copying or listing
  // that follows meets the missing folder and deals with it.
  fs::create_directories(folder, ignored);
  return folder;
}

std::vector<fs::path> TestChartLibrary::resourceChartFiles() {
  const fs::path resources = ApplicationBundle::resourcesFolder();
  if (resources.empty()) return {};
  std::error_code error;
  // A TestCharts folder that can be listed is taken whole, without a filter, even when it is
  // empty. Otherwise the charts are picked out of the resources folder itself by extension, or by
  // a name ending in "-reference", so "Wedge-Reference.txt" is taken and "Readme.txt" is not.
  if (fs::is_directory(resources / "TestCharts", error))
    if (auto listed = listFolder(resources / "TestCharts")) return *listed;
  std::vector<fs::path> files;
  for (const auto& item : listFolder(resources).value_or(std::vector<fs::path>{})) {
    const std::string extension = lowerExtension(item);
    if (chartImageExtensions().count(extension) || companionExtensions().count(extension) ||
        platform::lowercased(item.stem().string()).ends_with("-reference"))
      files.push_back(item);
  }
  return files;
}

void TestChartLibrary::seedLibraryIfNeeded() {
  const std::string version = ApplicationBundle::bundleVersion();
  const auto files = resourceChartFiles();
  // The digest is worked out anew on each call, so charts that changed under the same version are
  // noticed. When version and digest both match the stored ones, the call ends before it touches
  // the library.
  const std::string chartSet = chartSetDigest(files);
  auto& defaults = platform::UserDefaults::standard();
  const bool newVersion = defaults.stringValue(seedVersionKey) != version;
  if (!newVersion && defaults.stringValue(chartSetKey) == chartSet) return;
  const auto folder = libraryFolderURL();
  if (!folder) return;
  // Launches that run side by side (without a runtime folder each runs on
  // its own) seed one after the other: two copying through one partial file
  // lose it, and a copy caught half-written looks like the user's own file.
  const fs::path lockPath = folder->parent_path() / ".TestCharts.seeding";
  // If the lock file cannot be opened, or flock fails for a reason other than an interrupting
  // signal, seeding goes on without the lock. The file is beside the library folder, not in it.
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0)
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
  // Closing the descriptor gives up the lock, and the destructor does so on every way out of the
  // function.
  const struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);
    }
  } unlock{lock};
  auto seeded = seededCopies();
  bool allIn = true;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    const fs::path destination = *folder / file.filename();
    try {
      const std::string shipped = platform::sha256HexOfFile(file);
      std::error_code error;
      const bool present = fs::exists(destination, error);
      // New charts within a version only renew the copies already seeded;
      // the menu lists a chart that has none from the resources.
      if (!present && !newVersion) continue;
      if (present) {
        // Equal bytes are recorded as our copy whoever put them there, so a later chart set may
        // replace this file without the trash.
        if (sameBytes(file, destination)) {
          seeded[name] = shipped;
          continue;
        }
        // Reached only when the bytes differ. Our own older copy falls through and is overwritten;
        // for the user's file the version decides. If moving it to the trash throws, the copy
        // below is not reached and the file stays in place.
        if (!isOurCopy(name, platform::sha256HexOfFile(destination), seeded)) {
          // A file of the user's stays where it is within a version; a new
          // version keeps it in the trash.
          if (!newVersion) {
            log().info("[TestChartLibrary] kept the library's own " + name + "; the shipped one is newer");
            continue;
          }
          platform::moveToTrash(destination);
        }
      }
      copyReplacing(file, destination);
      seeded[name] = shipped;
    } catch (const std::exception& error) {
      allIn = false;
      log().error("[TestChartLibrary] seed failed for " + name + ": " + failureText(error));
    }
  }
  nlohmann::json copies = nlohmann::json::object();
  for (const auto& [name, digest] : seeded) copies[name] = digest;
  // Stored even when some file failed, so the copies that did go in are known as ours at the next
  // try. The version and chart set below are held back in that case, which is what makes the next
  // call try again.
  defaults.set(seededCopiesKey, copies);
  if (!allIn) return;
  defaults.setString(seedVersionKey, version);
  defaults.setString(chartSetKey, chartSet);
}

std::vector<TestChartLibrary::Chart> TestChartLibrary::builtInCharts() {
  seedLibraryIfNeeded();
  const auto folder = libraryFolderURL();
  std::vector<Chart> charts;
  for (const auto& file : resourceChartFiles()) {
    if (!isChartImage(file)) continue;
    std::error_code error;
    // Any library file of that name is used, a user's own kept by seeding included. A chart with
    // no library file is listed straight from the resources.
    const bool seeded = folder && fs::exists(*folder / file.filename(), error);
    charts.push_back(chartAt(seeded ? *folder / file.filename() : file, file));
  }
  sortByName(charts);
  return charts;
}

std::vector<TestChartLibrary::Chart> TestChartLibrary::userCharts() {
  seedLibraryIfNeeded();
  const auto folder = libraryFolderURL();
  if (!folder) return {};
  const auto listed = listFolder(*folder);
  if (!listed) return {};
  std::set<std::string> resourceNames;
  // Names are compared in lower case, so "wedge.TIF" in the library counts as the shipped
  // "Wedge.tif" and does not appear in both lists.
  for (const auto& file : resourceChartFiles()) resourceNames.insert(platform::lowercased(file.filename().string()));
  std::vector<Chart> charts;
  for (const auto& item : *listed)
    if (isChartImage(item) && !resourceNames.count(platform::lowercased(item.filename().string())))
      charts.push_back(chartAt(item, item));
  sortByName(charts);
  return charts;
}

// A chart image directly in the library counts, and so does one anywhere else that bears a shipped
// chart's file name; the contents are not compared.
bool TestChartLibrary::isTestChart(const fs::path& file) {
  if (!isChartImage(file)) return false;
  if (const auto folder = libraryFolderURL(); folder && resolved(*folder) == resolved(file.parent_path())) return true;
  const std::string name = platform::lowercased(file.filename().string());
  const auto resources = resourceChartFiles();
  return std::any_of(resources.begin(), resources.end(),
                     [&](const fs::path& resource) { return platform::lowercased(resource.filename().string()) == name; });
}

// Letters and digits alone are kept, so spacing, case and punctuation do not matter:
// "Ink-Separation Target" becomes "inkseparationtarget" and matches. The spelling "seperation" is
// accepted too.
bool TestChartLibrary::isInkSeparationChart(const std::string& name) {
  std::string reduced;
  for (const char c : platform::lowercased(name))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) reduced.push_back(c);
  return reduced.find("inkseparation") != std::string::npos || reduced.find("inkseperation") != std::string::npos;
}

std::vector<fs::path> TestChartLibrary::addCharts(const std::vector<fs::path>& files) {
  seedLibraryIfNeeded();
  const auto folder = libraryFolderURL();
  if (!folder) return {};
  std::vector<fs::path> added;
  for (const auto& file : files) {
    const fs::path destination = *folder / file.filename();
    // A file that already is its own destination, also by way of a link, is reported as added
    // without being copied. Any other file replaces the library file of the same name; of two
    // sources with one name the later stays, and the destination is listed twice.
    if (resolved(file) == resolved(destination)) {
      added.push_back(destination);
      continue;
    }
    try {
      copyReplacing(file, destination);
      added.push_back(destination);
    } catch (const std::exception& error) {
      log().error("[TestChartLibrary] add failed for " + file.filename().string() + ": " + failureText(error));
    }
  }
  return added;
}

void TestChartLibrary::sortByName(std::vector<Chart>& charts) {
  std::stable_sort(charts.begin(), charts.end(), [](const Chart& a, const Chart& b) { return finderLess(a.name, b.name); });
}

}  // namespace app
