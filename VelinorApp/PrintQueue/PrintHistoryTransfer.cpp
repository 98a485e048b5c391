/*
 * Moves the print history between the shared store and a file picked in a panel. Export goes from
 * the store to a PrintJobArchive, then to encoded text on disk; import takes the reverse path and
 * then asks the open history windows to reload. The colour-label names travel in the same archive
 * but live in user defaults, so both directions handle them apart from the jobs. Exceptions from
 * reading, decoding, storing or writing become a message here.
 */
#include "VelinorApp/PrintQueue/PrintHistoryTransfer.hpp"

#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"

namespace app {

namespace {

// Both panels offer these two types. The extension does not affect decoding: import sends either
// kind through the same reader.
const std::vector<std::string> historyTypes = {"sorvanehistory", "json"};

// Called before a panel opens, so the user does not pick a file in vain and the PrintJobStore
// built later gets a database that is not null.
bool storeAvailable(const PrintHistoryTransfer::Context& context) {
  if (context.database) return true;
  PrintHistoryTransfer::presentMessage(context, "Print history unavailable", "The shared store could not be opened.");
  return false;
}

// The context only borrows what its pointers name, so those objects must live until the call
// returns; null selects the standard defaults.
platform::UserDefaults& defaultsOf(const PrintHistoryTransfer::Context& context) {
  return context.defaults ? *context.defaults : platform::UserDefaults::standard();
}

const platform::Clock& clockOf(const PrintHistoryTransfer::Context& context) {
  return context.clock ? *context.clock : platform::Clock::system();
}

}  // namespace

void PrintHistoryTransfer::presentMessage(const Context& context, const std::string& message,
                                          const std::string& informative) {
  platform::AlertRequest request;
  request.messageText = message;
  request.informativeText = informative;
  request.style = platform::AlertStyle::informational;
  request.buttons = {"OK"};
  (context.alerts ? *context.alerts : platform::defaultAlertPresenter()).runModal(request);
}

void PrintHistoryTransfer::exportHistory(const Context& context) {
  if (!storeAvailable(context)) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.title = "Export Print History";
  request.allowedTypes = historyTypes;
  request.suggestedName = "PrintHistory-" + platform::formatDay(clockOf(context).now()) + ".sorvanehistory";
  request.canCreateDirectories = true;
  const auto answer = (context.panels ? *context.panels : platform::defaultFilePanelPresenter()).runModal(request);
  // Cancelling ends without a message. The check for an empty list must stay ahead of front(),
  // which needs at least one path.
  if (!answer.confirmed || answer.paths.empty()) return;
  const auto& file = answer.paths.front();
  try {
    PrintJobStore jobs(context.database, clockOf(context));
    auto archive = jobs.exportArchive(std::nullopt, context.sourceApp);
    archive.colorLabelNames = ColorLabelStore::customNames(defaultsOf(context));
    // Atomic: a failed write leaves an earlier file of that name whole.
    platform::writeFileAtomically(file, archive.encoded());
    presentMessage(context, "Exported " + std::to_string(archive.jobs.size()) + " job(s)",
                   "Saved to " + file.filename().string() +
                       ".\n\nSource image paths are stored with each placement, so a job can be relinked on "
                       "another computer.");
  } catch (const std::exception& error) {
    presentMessage(context, "Export failed", error.what());
  }
}

void PrintHistoryTransfer::importHistory(const Context& context) {
  if (!storeAvailable(context)) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Import Print History";
  request.allowedTypes = historyTypes;
  const auto answer = (context.panels ? *context.panels : platform::defaultFilePanelPresenter()).runModal(request);
  if (!answer.confirmed || answer.paths.empty()) return;
  PrintJobArchive archive;
  try {
    // The whole file is decoded before anything is stored, so a file rejected here changes neither
    // the label names nor the jobs.
    archive = PrintJobArchive::decode(platform::readFileText(answer.paths.front()));
  } catch (const std::exception& error) {
    presentMessage(context, "Import failed", error.what());
    return;
  }
  ColorLabelStore::mergeCustomNames(archive.colorLabelNames.value_or(std::map<std::string, std::string>{}),
                                    defaultsOf(context));
  // Declared outside the try block because the catch block needs the counts reached before
  // importArchive threw.
  PrintJobStore::ImportCounts counts;
  try {
    PrintJobStore(context.database, clockOf(context)).importArchive(archive, &counts);
  } catch (const std::exception& error) {
    // Jobs before the failing one are in the store: show them and say so.
    if (counts.imported > 0 && context.reloadHistoryWindows) context.reloadHistoryWindows();
    std::string informative = error.what();
    // With 0 imported and 2 skipped the windows are not reloaded, since no job was added, but the
    // message still gives both counts.
    if (counts.imported > 0 || counts.skipped > 0)
      informative += "\n\n" + std::to_string(counts.imported) + " job(s) were imported and " +
                     std::to_string(counts.skipped) + " skipped before the failure.";
    presentMessage(context, "Import failed", informative);
    return;
  }
  // Reloading before the message means the windows have been told of the new jobs by the time the
  // alert runs.
  if (context.reloadHistoryWindows) context.reloadHistoryWindows();
  presentMessage(context, "Imported " + std::to_string(counts.imported) + " job(s)",
                 counts.skipped > 0
                     ? std::to_string(counts.skipped) + " job(s) were already in this history and were skipped."
                     : "Source files are referenced by their original paths \xE2\x80\x94 reopening a job on a "
                       "different computer may show missing-file placeholders until the images are relinked.");
}

}  // namespace app
