/*
 * Turns a path, given by the caller or picked in the open panel, into a MeasurementFile.
 * chooseMeasurementFile hands its pick to loadMeasurementFile, which reads the bytes and leaves
 * decoding and line splitting to makeMeasurementFile. A file that loads is then reported through
 * one process-wide hook, which hookMutex guards.
 */
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"

#include "VelinorApp/MeasurementWindows/MeasurementText.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"

#include <exception>
#include <mutex>

namespace app {

namespace {

std::mutex hookMutex;
RecentDocumentHook& recentDocumentHook() {
  static RecentDocumentHook hook;
  return hook;
}

void noteRecentDocument(const std::filesystem::path& path) {
  // The hook is copied under the lock and called after its release. Called while locked, a hook
  // that itself calls setRecentDocumentHook would block on hookMutex, which is not recursive.
  RecentDocumentHook hook;
  {
    std::lock_guard lock(hookMutex);
    hook = recentDocumentHook();
  }
  if (hook) hook(path);
}

}  // namespace

void setRecentDocumentHook(RecentDocumentHook hook) {
  std::lock_guard lock(hookMutex);
  recentDocumentHook() = std::move(hook);
}

std::optional<MeasurementFile> makeMeasurementFile(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes) {
  auto text = MeasurementText::decode(bytes);
  if (!text) return std::nullopt;
  const std::string name = path.filename().string();
  // The flag is negated when passed to lines, so "a b" stays as it is in a .ti3 file and becomes
  // "ab" in a .csv file.
  const bool keepsSpaces = MeasurementText::hasExtension(name, "ti3") || MeasurementText::hasExtension(name, "cmxf");
  MeasurementFile file;
  file.filename = name;
  file.isCSV = MeasurementText::hasExtension(name, "csv");
  file.measurementData = MeasurementText::lines(*text, !keepsSpaces);
  return file;
}

std::optional<MeasurementFile> loadMeasurementFile(const std::filesystem::path& path,
                                                   const MeasurementAlerts& alerts) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(path, platform::fileKinds::measurement);
  } catch (const std::exception&) {
    alerts.showMeasurementDataAlertBox();
    return std::nullopt;
  }
  auto file = makeMeasurementFile(path, bytes);
  if (!file) {
    alerts.showMeasurementDataAlertBox();
    return std::nullopt;
  }
  // Reached only after both reading and decoding succeeded, so a file that failed to load is not
  // noted.
  noteRecentDocument(path);
  return file;
}

std::optional<MeasurementFile> chooseMeasurementFile(platform::FilePanelPresenter* panels,
                                                     const MeasurementAlerts& alerts) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Choose a measurement file";
  request.allowedTypes = {"txt", "csv", "ti3", "cmxf"};
  platform::FilePanelResponse response;
  // sync returns once the panel has been dealt with, which is why the block may write to the local
  // response by reference.
  platform::mainQueue().sync([&] {
    response = (panels ? *panels : platform::defaultFilePanelPresenter()).runModal(request);
  });
  if (!response.confirmed || response.paths.empty()) return std::nullopt;
  return loadMeasurementFile(response.paths.front(), alerts);
}

}  // namespace app
