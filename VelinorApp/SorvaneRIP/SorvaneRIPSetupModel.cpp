/*
 * Turns the installed queues, found connections and profile files into the rows, notes, button
 * states and texts of a printer setup window, and the user's choices into the arguments of a
 * create command. The public state doubles as the selection: tags and rows are indexes into the
 * vectors beside them, so a reload has to carry the selection over to the new list. Searching runs
 * in three steps: beginConnectionRefresh numbers the refresh, runConnectionRefresh does the slow
 * work on copies, and connectionRefreshFinished takes the result or turns it down by its number.
 * Model, connection and typed name then meet in createForm, which decides whether the button
 * works, and createRun, which builds the command. The static functions work out their texts from
 * their arguments and the installation alone.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPSetupModel.hpp"

#include "VelinorApp/Common/JoinedText.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <mutex>
#include <set>

namespace app {

namespace fs = std::filesystem;

namespace {

using Installation = SorvaneRIPInstallation;

// Queue names are matched without regard to case throughout, so "Studio" and "studio" count as one
// queue when a selection is restored or a name is looked up.
bool sameName(std::string_view a, std::string_view b) { return platform::lowercased(a) == platform::lowercased(b); }

std::string quoted(const std::string& name) { return "“" + name + "”"; }

// Models compare without a leading "epson " and surrounding blanks.
std::string modelKey(const std::string& model) {
  // Trimming comes first so that the prefix is at position 0: " EPSON SC-P900 " becomes "SC-P900".
  // The rest keeps its case, so keys that differ in case stay different. A text shorter than six
  // characters passes through, since substr stops at its end.
  std::string text = platform::trimWhitespaceAndNewlines(model);
  if (platform::lowercased(text.substr(0, 6)) == "epson ") text = text.substr(6);
  return text;
}

// Just the count 1 takes the singular: 0 gives "0 profiles", 1 gives "1 profile".
std::string countText(std::size_t count, const char* one, const char* many) {
  return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

// Brings two spellings of a folder to one form so they can be compared with ==. Symbolic links are
// resolved for the part of the path that exists; if the file system reports an error, "." and ".."
// are still folded by text alone.
fs::path standardized(const fs::path& path) {
  std::error_code error;
  fs::path normal = fs::weakly_canonical(path, error);
  if (error) normal = path.lexically_normal();
  // A path ending in a slash has an empty filename and would differ from the same folder without
  // it, so "/a/b/" becomes "/a/b". The root is left alone.
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

// Guards the override below, which runConnectionRefresh reads off the main thread while
// setListingTools or resetListingTools may be writing it.
std::mutex toolsMutex;
std::optional<SorvaneRIPPrinterListing::Tools> listingToolsOverride;

// Returns a copy, so the lock is released before the listings run and a slow search does not hold
// up a change of tools.
SorvaneRIPPrinterListing::Tools listingTools() {
  std::lock_guard lock(toolsMutex);
  return listingToolsOverride.value_or(SorvaneRIPPrinterListing::Tools());
}

// Lower case and without the dot, because isProfileFile brings a file's extension to that form
// before comparing.
constexpr const char* profileExtensions[] = {"sch", "quad", "sorvanecurves"};

}  // namespace

void SorvaneRIPSetupModel::setListingTools(const SorvaneRIPPrinterListing::Tools& tools) {
  std::lock_guard lock(toolsMutex);
  listingToolsOverride = tools;
}

void SorvaneRIPSetupModel::resetListingTools() {
  std::lock_guard lock(toolsMutex);
  listingToolsOverride.reset();
}

// ---- installation and queues

bool SorvaneRIPSetupModel::isInstalled() { return Installation::toolURL(Installation::queueToolName).has_value(); }

Note SorvaneRIPSetupModel::statusLine(const std::optional<std::string>& version) {
  if (isInstalled())
    return {"SorvaneRIP" + (version ? " " + *version : std::string()) + " is installed on this computer.",
            NoteTone::secondary};
  return {"SorvaneRIP is not installed on this computer. Open the SorvaneRIP installer package first, then come back "
          "to this window.",
          NoteTone::red};
}

void SorvaneRIPSetupModel::reloadQueues(const std::optional<std::string>& selecting) {
  std::optional<std::string> name = selecting;
  // The current name has to be copied before queues is replaced: selectedQueue returns a pointer
  // into that vector, and the old tag means nothing in the new list.
  if (!name)
    if (const auto* queue = selectedQueue()) name = queue->name;
  queues = SorvaneRIPQueue::installedQueues();
  // The first queue is the fallback when the wanted name is gone or none was given; -1 stands for
  // an empty list and makes selectedQueue return null.
  queueTag = queues.empty() ? -1 : 0;
  if (name)
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (sameName(queues[i].name, *name)) {
        queueTag = static_cast<int>(i);
        break;
      }
}

std::vector<PopupItem> SorvaneRIPSetupModel::queueItems() const {
  // The placeholder's tag -1 equals the queueTag of an empty list, so showing it selects no queue.
  if (queues.empty()) return {{"No SorvaneRIP printers yet", -1, false, false, ""}};
  std::vector<PopupItem> items;
  for (std::size_t i = 0; i < queues.size(); ++i)
    items.push_back({queues[i].name + " — " + Installation::modelName(queues[i].driver), static_cast<int>(i), true,
                     false, ""});
  return items;
}

// The pointer leads into queues and is valid until that vector next changes; do not keep it across
// reloadQueues. A tag outside the list gives null, which callers treat as no choice.
const SorvaneRIPQueue* SorvaneRIPSetupModel::selectedQueue() const {
  if (queueTag < 0 || static_cast<std::size_t>(queueTag) >= queues.size()) return nullptr;
  return &queues[static_cast<std::size_t>(queueTag)];
}

std::vector<SorvaneRIPInstalledProfile> SorvaneRIPSetupModel::selectedProfiles() const {
  std::vector<SorvaneRIPInstalledProfile> chosen;
  // Rows outside the list are skipped rather than trusted, since selectedRows is public and can be
  // set apart from profiles.
  for (const int row : selectedRows)
    if (row >= 0 && static_cast<std::size_t>(row) < profiles.size()) chosen.push_back(profiles[static_cast<std::size_t>(row)]);
  return chosen;
}

bool SorvaneRIPSetupModel::reloadProfiles(bool force) {
  const auto* queue = selectedQueue();
  auto fresh = queue ? SorvaneRIPInstalledProfile::installedProfiles(*queue) : std::vector<SorvaneRIPInstalledProfile>{};
  // An unchanged list returns before the selection is touched, so a repeated refresh need not
  // redraw anything. With no queue selected the fresh list is empty, which clears profiles left
  // from an earlier one.
  if (!force && fresh == profiles) return false;
  std::set<fs::path> remembered;
  // Files are remembered by path because row numbers shift, and this must happen before profiles
  // is replaced, as selectedProfiles looks rows up in it. If row 2 is c.quad and a.quad above it
  // disappears, c.quad is selected again as row 1.
  for (const auto& profile : selectedProfiles()) remembered.insert(profile.file);
  profiles = std::move(fresh);
  selectedRows.clear();
  for (std::size_t i = 0; i < profiles.size(); ++i)
    if (remembered.count(profiles[i].file)) selectedRows.push_back(static_cast<int>(i));
  return true;
}

Note SorvaneRIPSetupModel::queueInfo() const {
  const auto* queue = selectedQueue();
  if (!queue) return {isInstalled() ? "Add a printer above, then its profiles here." : "", NoteTone::secondary};
  std::vector<std::string> parts{Installation::modelName(queue->driver)};
  for (const auto& device : queueDevices) {
    // The first device entry for the queue settles the connection text. Without an entry the part
    // is left out, which differs from "no printer connected", shown for a URI that is not a
    // queueable device.
    if (!sameName(device.queue, queue->name)) continue;
    parts.push_back(SorvaneRIPConnections::isQueueableDevice(device.uri)
                        ? SorvaneRIPConnections::describe(SorvaneRIPConnection{device.uri, "", {}, {}, false})
                        : "no printer connected");
    break;
  }
  parts.push_back(profiles.empty() ? "no profiles yet" : countText(profiles.size(), "profile", "profiles"));
  const auto refused = std::count_if(profiles.begin(), profiles.end(), [](const auto& p) { return p.refusal.has_value(); });
  if (refused > 0) parts.push_back(std::to_string(refused) + " refused");
  return {joinedText(parts, " · "), NoteTone::secondary};
}

std::optional<fs::path> SorvaneRIPSetupModel::selectedProfileFolder() const {
  const auto* queue = selectedQueue();
  return queue ? queue->curvesFolderURL() : std::nullopt;
}

std::string SorvaneRIPSetupModel::queueInfoToolTip() const {
  const auto folder = selectedProfileFolder();
  return folder ? folder->string() : std::string();
}

SorvaneRIPSetupModel::ProfileButtons SorvaneRIPSetupModel::profileButtons() const {
  // Showing the folder and switching queues stay possible during a job or without SorvaneRIP
  // installed; the buttons that change or recheck profiles need an installation, a queue and no
  // running job.
  const bool chosen = selectedQueue() != nullptr;
  const bool usable = isInstalled() && chosen && !busy();
  ProfileButtons buttons;
  buttons.add = buttons.refresh = buttons.remove = usable;
  buttons.trash = usable && !selectedProfiles().empty();
  buttons.reveal = chosen;
  buttons.queuePopup = !queues.empty();
  return buttons;
}

// ---- adding a printer

void SorvaneRIPSetupModel::loadModels() {
  models = Installation::printerModels();
  modelTag = models.empty() ? -1 : 0;
}

std::vector<PopupItem> SorvaneRIPSetupModel::modelItems() const {
  std::vector<PopupItem> items;
  for (std::size_t i = 0; i < models.size(); ++i) items.push_back({models[i].name, static_cast<int>(i), true, false, ""});
  return items;
}

const SorvaneRIPInstallation::PrinterModel* SorvaneRIPSetupModel::selectedModel() const {
  if (modelTag < 0 || static_cast<std::size_t>(modelTag) >= models.size()) return nullptr;
  return &models[static_cast<std::size_t>(modelTag)];
}

std::uint64_t SorvaneRIPSetupModel::beginConnectionRefresh(bool search) {
  // Counting starts at 1, above the initial deliveredGeneration_ of 0, so the first result to
  // arrive is accepted. Plain refreshes and searches share this counter, which makes their order
  // comparable.
  const std::uint64_t generation = ++refreshGeneration_;
  if (search) {
    searching = true;
    searchMessage.reset();
    searchGeneration_ = generation;
    // Rebuilds an empty list as soon as the search starts; searching is set beforehand, so
    // whatever reads it during the rebuild sees the search in progress. A list that has entries
    // stays in place until the result arrives.
    if (connections.empty()) fillConnections({});
  }
  return generation;
}

SorvaneRIPSetupModel::ConnectionRefresh SorvaneRIPSetupModel::runConnectionRefresh(
    std::uint64_t generation, bool search, std::vector<SorvaneRIPConnection> lastFound,
    std::vector<SorvaneRIPInstallation::PrinterModel> models) {
  // Works on its own copies and reads no member of the model, which is what allows the main thread
  // to go on changing lastFound and models meanwhile. The generation travels with the result so
  // that connectionRefreshFinished can place it.
  return {generation, search, SorvaneRIPPrinterListing::run(search, lastFound, models, listingTools())};
}

SorvaneRIPSetupModel::RefreshTaken SorvaneRIPSetupModel::connectionRefreshFinished(const ConnectionRefresh& result) {
  const auto& listing = result.listing;
  if (result.searched) {
    // With searches 3 and 5 under way, the end of 3 leaves the searching state on, because
    // searchGeneration_ is 5 by then; the end of 5 clears it. The failure message below is
    // recorded even for an overtaken search.
    if (result.generation == searchGeneration_) searching = false;
    if (listing.searchFailed) {
      appendLog("Printer search: " + listing.searchOutput);
      searchMessage =
          "This computer did not search for printers (that needs an administrator), so these are the ones it already "
          "prints to. Not listed? Choose Network Address… for a printer on the network.";
    }
  }
  // Say search 4 is still running when plain refresh 5 delivers: deliveredGeneration_ is 5, so the
  // later arrival of 4 must not put its older list back.
  if (result.generation < deliveredGeneration_) {
    // Overtaken: a newer list stands, but what a search found is kept for
    // the plain refresh that follows.
    if (!result.searched) return RefreshTaken::stale;
    // A failed search leaves the earlier devices in place. The visible list is not rebuilt here;
    // the staleSearch answer tells the caller to start a plain refresh, which is handed lastFound.
    if (!listing.searchFailed) lastFound = listing.found;
    return RefreshTaken::staleSearch;
  }
  deliveredGeneration_ = result.generation;
  queueDevices = listing.queueDevices;
  lastFound = listing.found;
  fillConnections(listing.connections);
  return RefreshTaken::applied;
}

std::vector<PopupItem> SorvaneRIPSetupModel::connectionItems() const {
  return connectionItemsWith(" (not a SorvaneRIP printer)");
}

// Reacts to a change of the chosen printer, not to each call. The key is the connection's URI, or
// "address" for the network entry, so a list rebuild that keeps the same printer does not
// overwrite a model the user has picked since.
void SorvaneRIPSetupModel::connectionChanged() {
  std::optional<std::string> key;
  if (connectionTag == networkAddressTag)
    key = "address";
  else if (const auto* connection = selectedConnection())
    key = connection->uri;
  // When the selection disappears the key is forgotten, so the same printer counts as a new choice
  // once it is selected again. The name is still suggested afresh in that case.
  if (!key) {
    if (!lastConnectionKey) return;
    lastConnectionKey.reset();
  } else {
    if (key == lastConnectionKey) return;
    lastConnectionKey = key;
  }
  // The connection's first driver picks the model. If no known model has that driver, modelTag
  // stays as it was. This precedes suggestName, which builds the name from the selected model.
  if (const auto* connection = selectedConnection(); connection && !connection->drivers.empty())
    for (std::size_t i = 0; i < models.size(); ++i)
      if (models[i].driver == connection->drivers.front()) {
        modelTag = static_cast<int>(i);
        break;
      }
  suggestName();
}

// The branches are in order of precedence: the address field comes first, then a running search, a
// failed one, an empty list, and last what is known about the chosen printer. A failed search's
// message therefore hides the notes about missing drivers and existing printers.
Note SorvaneRIPSetupModel::connectionNote() const {
  Note note;
  const auto* chosen = selectedConnection();
  if (connectionTag == networkAddressTag) {
    if (!platform::trimWhitespaceAndNewlines(addressText).empty() && !SorvaneRIPConnections::lpdURI(addressText))
      note = {"That is not an address. Type the printer's IP address, its host name, or a device URI such as "
              "socket://192.168.1.40.",
              NoteTone::red};
    else
      note.text = "Type the printer's IP address, shown on its control panel under the network settings. SorvaneRIP "
                  "sends to it the way QuadToneRIP does (LPD).";
  } else if (searching) {
    note.text = "Looking for Epson printers connected to this computer…";
  } else if (searchMessage) {
    note.text = *searchMessage;
  } else if (connections.empty()) {
    note.text = "No Epson found. Turn the printer on and connect it, then click Search Again. For a printer on the "
                "network you can also choose Network Address…";
  } else if (chosen && chosen->drivers.empty()) {
    note = {"SorvaneRIP has no driver for this printer.", NoteTone::red};
  } else if (chosen && !chosen->usedBy.empty()) {
    std::vector<std::string> names;
    // At most three names are listed and the rest counted: five queues give three names and " and
    // 2 more".
    for (std::size_t i = 0; i < chosen->usedBy.size() && i < 3; ++i) names.push_back(quoted(chosen->usedBy[i]));
    note.text = "This computer already prints to it as " + joinedText(names, ", ") +
                (chosen->usedBy.size() > 3 ? " and " + std::to_string(chosen->usedBy.size() - 3) + " more" : "") +
                ". Those printers stay as they are.";
  } else {
    note.text = "Not listed? Turn the printer on and connect it, then click Search Again.";
  }
  using Kind = SorvaneRIPConnections::Kind;
  if (chosen && SorvaneRIPConnections::kind(*chosen) == Kind::airPrint) {
    // Looks for another entry of the same model that is reached without AirPrint. Comparing
    // through modelKey lets "EPSON SC-P900" and "SC-P900" match. The sentence is appended to
    // whichever note was chosen above, so it can follow any of them.
    const bool direct = std::any_of(connections.begin(), connections.end(), [&](const SorvaneRIPConnection& other) {
      return &other != chosen && modelKey(other.model) == modelKey(chosen->model) &&
             SorvaneRIPConnections::kind(other) != Kind::airPrint;
    });
    if (direct)
      note.text += " This is its AirPrint connection; the USB or Bonjour one listed for it is the more direct route.";
  }
  return note;
}

void SorvaneRIPSetupModel::modelChanged() { suggestName(); }

void SorvaneRIPSetupModel::nameTyped(const std::string& text) {
  nameText = text;
  // Emptying the field hands the name back to suggestName; any other text stops later suggestions
  // from replacing it.
  nameEdited = !text.empty();
}

std::vector<std::string> SorvaneRIPSetupModel::allQueueNames() const {
  std::vector<platform::QueueDevice> devices;
  for (const auto& device : queueDevices) devices.push_back({device.queue, device.uri});
  return Installation::allQueueNames(devices);
}

// Proposes a name unless the user has typed one. If a SorvaneRIP queue with the selected model's
// driver already prints to the chosen connection, its own name is offered, and createForm then
// shows an update instead of a second printer. Otherwise the installation suggests one, given the
// names in use.
void SorvaneRIPSetupModel::suggestName() {
  const auto* model = selectedModel();
  if (nameEdited || !model) return;
  if (const auto* connection = selectedConnection())
    for (const auto& queue : queues) {
      if (queue.driver != model->driver) continue;
      const bool usesIt = std::any_of(connection->usedBy.begin(), connection->usedBy.end(),
                                      [&](const std::string& name) { return sameName(name, queue.name); });
      if (usesIt) {
        nameText = queue.name;
        return;
      }
    }
  nameText = Installation::suggestedQueueName(model->driver, allQueueNames());
}

std::optional<std::string> SorvaneRIPSetupModel::newPrinterURI() const {
  // Gives no URI while the address is not understood, which keeps the create button disabled and
  // makes createRun return nothing.
  if (connectionTag == networkAddressTag) return SorvaneRIPConnections::lpdURI(addressText);
  if (const auto* connection = selectedConnection()) return connection->uri;
  return std::nullopt;
}

std::string SorvaneRIPSetupModel::trimmedName() const { return platform::trimWhitespaceAndNewlines(nameText); }

SorvaneRIPSetupModel::CreateForm SorvaneRIPSetupModel::createForm() const {
  CreateForm form;
  const auto* model = selectedModel();
  // Worked out once and applied just to the two outcomes that may proceed, a free name or one of
  // SorvaneRIP's own. The early returns leave buttonEnabled at its default of false.
  const bool canCreate = isInstalled() && !busy() && model && newPrinterURI();
  const std::string name = trimmedName();
  if (name.empty()) {
    form.nameHint = {"Give the printer a name.", NoteTone::secondary};
    return form;
  }
  if (!QuadToneRIPInstallation::isValidQueueName(name)) {
    // Reading the first character is allowed here because an empty name has already returned.
    form.nameHint = {name.front() == '-' ? "Start the name with a letter or a digit."
                                         : "Use letters, digits, - _ or . only, with no spaces.",
                     NoteTone::red};
    return form;
  }
  std::vector<std::string> ripNames;
  for (const auto& queue : queues) ripNames.push_back(queue.name);
  // The answer 0 means the name is free, 1 that a SorvaneRIP queue has it, and anything else that
  // a queue with another driver does. createRun relies on the same value 1 to mark an update.
  switch (SorvaneRIPConnections::membership(name, ripNames, allQueueNames())) {
    case 0:
      form.nameHint = {"The printer appears under this name in every Print dialog.", NoteTone::secondary};
      form.buttonEnabled = canCreate;
      return form;
    case 1: {
      form.buttonTitle = "Update Printer";
      form.buttonEnabled = canCreate;
      const auto queue = std::find_if(queues.begin(), queues.end(), [&](const auto& q) { return sameName(q.name, name); });
      // Changing the driver under an existing name is permitted, but its installed profiles were
      // made for the old model, hence the orange warning while the button stays enabled.
      if (model && queue != queues.end() && queue->driver != model->driver) {
        const std::string was = Installation::modelName(queue->driver);
        form.nameHint = {quoted(queue->name) + " is a SorvaneRIP " + was + ". Updating it makes it a " + model->name +
                             ", and profiles made for the " + was + " will be refused.",
                         NoteTone::orange};
      } else {
        form.nameHint = {"Updates the SorvaneRIP printer " + quoted(name) +
                             ": its connection and options are rewritten for this version of SorvaneRIP. Its profiles "
                             "stay.",
                         NoteTone::secondary};
      }
      return form;
    }
    default:
      form.nameHint = {quoted(name) + " is a printer on this computer with another driver. Choose another name, so "
                                      "that printer stays as it is.",
                       NoteTone::red};
      return form;
  }
}

// Needs a model and a usable URI, and expects a name that createForm has accepted, since neither
// the name's form nor a running job is looked at here.
std::optional<SorvaneRIPSetupModel::CreateRun> SorvaneRIPSetupModel::createRun() const {
  const auto* model = selectedModel();
  const auto uri = newPrinterURI();
  if (!model || !uri) return std::nullopt;
  CreateRun run;
  run.name = trimmedName();
  std::vector<std::string> ripNames;
  for (const auto& queue : queues) ripNames.push_back(queue.name);
  run.update = SorvaneRIPConnections::membership(run.name, ripNames, allQueueNames()) == 1;
  const std::string location = SorvaneRIPConnections::describe(SorvaneRIPConnection{*uri, "", {}, {}, false});
  // Options and values are separate elements, so a value containing spaces remains one argument.
  run.arguments = {"create", "--name", run.name, "--driver", model->driver, "--uri", *uri};
  // The location is an optional extra: an empty description or one containing an apostrophe is
  // dropped, and the command goes ahead without it.
  if (!location.empty() && location.find('\'') == std::string::npos) {
    run.arguments.push_back("--location");
    run.arguments.push_back(location);
  }
  return run;
}

SorvaneRIPSetupModel::AlertText SorvaneRIPSetupModel::createdText(const CreateRun& run,
                                                                  const std::optional<std::string>& version) {
  if (run.update)
    return {quoted(run.name) + " is updated", "Its connection and options are now those of SorvaneRIP" +
                                                  (version ? " " + *version : std::string()) +
                                                  ". Its profiles are as they were."};
  return {quoted(run.name) + " is ready",
          "Choose " + quoted(run.name) +
              " in any Print dialog: the printer's options there hold its profile, resolution and dot pattern.\n\n"
              "Next, add the profiles it prints with, under Profiles."};
}

// ---- profiles

Note SorvaneRIPSetupModel::hintNote() {
  return {"Drag .sch, .quad or .sorvanecurves files onto the list to add them. A profile added again under its name "
          "replaces the old one.",
          NoteTone::secondary};
}

// The test is on the name alone, not the contents: "Matte.QUAD" passes after lowercasing, while a
// file without an extension, or one named just ".sch", has an empty extension and fails.
bool SorvaneRIPSetupModel::isProfileFile(const fs::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  extension = platform::lowercased(extension);
  return std::any_of(std::begin(profileExtensions), std::end(profileExtensions),
                     [&](const char* accepted) { return extension == accepted; });
}

SorvaneRIPSetupModel::ProfileAddition SorvaneRIPSetupModel::checkProfileFiles(const std::vector<fs::path>& files,
                                                                              const SorvaneRIPQueue& queue) {
  ProfileAddition addition;
  // Both sides go through standardized, so a file picked by way of a symbolic link or a
  // differently spelled path is still recognised as lying in the queue's own folder.
  const fs::path folder = standardized(queue.curvesRoot / queue.name);
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    if (!isProfileFile(file))
      addition.skipped.push_back(name + ": not a .sch, .quad or .sorvanecurves file");
    else if (standardized(file.parent_path()) == folder)
      addition.skipped.push_back(name + ": already in " + queue.name);
    else
      addition.accepted.push_back(file);
  }
  return addition;
}

SorvaneRIPSetupModel::AlertText SorvaneRIPSetupModel::replaceConfirmation(const std::vector<std::string>& names,
                                                                          const std::string& queueName) {
  if (names.size() == 1)
    return {"Replace " + quoted(names.front()) + " in " + queueName + "?",
            "A profile with this name is installed already.\n\nThe new files take their place."};
  return {"Replace " + std::to_string(names.size()) + " profiles in " + queueName + "?",
          "Profiles with these names are installed already:\n" + joinedText(names, "\n") +
              "\n\nThe new files take their place."};
}

// Here accepted is the number of files handed to the installer, so files skipped beforehand do not
// count against completeness; they are still listed as not added. With 3 accepted and 2 installed
// the title reads "Added 2 of 3 profiles".
SorvaneRIPSetupModel::InstallSummary SorvaneRIPSetupModel::installSummary(
    const SorvaneRIPQueueAdmin::InstallReport& report, std::size_t accepted, const std::vector<std::string>& skipped,
    const std::string& queueName) {
  const std::size_t installed = report.installed.size();
  const std::size_t refused = report.refused.size();
  InstallSummary summary;
  summary.complete = installed == accepted;
  if (installed == accepted && installed == 1)
    summary.text.title = "Added " + quoted(report.installed.front()) + " to " + queueName;
  else if (installed == accepted)
    summary.text.title = "Added " + std::to_string(installed) + " profiles to " + queueName;
  else if (installed > 0)
    summary.text.title =
        "Added " + std::to_string(installed) + " of " + std::to_string(accepted) + " profiles to " + queueName;
  else
    summary.text.title = "No profiles were added to " + queueName;

  std::vector<std::string> paragraphs;
  if (installed > 0) {
    paragraphs.push_back("They are in the Profile list of the printer's options the next time you open the Print "
                         "dialog.");
    if (report.popupDeferred) paragraphs.push_back("The printer's own option list follows within half a minute.");
  }
  std::vector<std::string> problems;
  for (const auto& refusal : report.refused)
    problems.push_back("• " + refusal.file + ": " + Installation::replacingDriverIDs(refusal.reason));
  for (const auto& line : skipped) problems.push_back("• " + line);
  if (!problems.empty()) paragraphs.push_back((installed > 0 ? "Not added:\n" : "") + joinedText(problems, "\n"));
  // Files neither installed nor refused have no reason to show. With 4 accepted, 2 installed and 1
  // refused, one is unaccounted for, so the reader is sent to the log.
  if (installed + refused < accepted) paragraphs.push_back("Details has the full report.");
  summary.text.message = joinedText(paragraphs, "\n\n");
  return summary;
}

std::optional<Note> SorvaneRIPSetupModel::trashNote(const std::vector<fs::path>& moved) {
  if (moved.empty()) return std::nullopt;
  if (moved.size() == 1)
    return Note{quoted(moved.front().stem().string()) + " is in the Trash. Put it back from there to install it again.",
                NoteTone::secondary};
  return Note{std::to_string(moved.size()) + " profiles are in the Trash. Put them back from there to install them again.",
              NoteTone::secondary};
}

SorvaneRIPSetupModel::AlertText SorvaneRIPSetupModel::removeConfirmation(const std::string& queueName,
                                                                         std::size_t profileCount) {
  // A word joiner after each hyphen: the alert wraps the name whole.
  std::string joined;
  // The joined copy is for display: its extra characters make it a different string from the
  // queue's real name, so it must not be passed to a command.
  for (char c : queueName) joined += c == '-' ? std::string("-\u2060") : std::string(1, c);
  const std::string& unbroken = joined;
  AlertText text{"Remove the printer " + quoted(unbroken) + "?", "It leaves every Print dialog."};
  if (profileCount > 0)
    text.message += " Its " + countText(profileCount, "profile", "profiles") +
                    " stay in its folder unless you move the folder to the Trash; a printer added again under the "
                    "same name finds them there.";
  return text;
}

std::optional<Note> SorvaneRIPSetupModel::refreshListNote(const SorvaneRIPQueueAdmin::Outcome& outcome,
                                                          const std::string& queueName) {
  // Tested before the result flags, so a printer with a job gets this note whether or not the
  // command reported success. The match depends on the tool's exact wording.
  if (outcome.output.find("has a job printing or waiting") != std::string::npos)
    return Note{queueName + " is printing, so its list is refreshed within half a minute, without disturbing the print.",
                NoteTone::secondary};
  if (outcome.succeeded)
    return Note{"Checked just now. A profile the driver refuses shows in red, with the reason.", NoteTone::secondary};
  if (outcome.needsAdministrator)
    return Note{"SorvaneRIP refreshes the list by itself within half a minute (doing it at once needs an "
                "administrator).",
                NoteTone::secondary};
  return std::nullopt;
}

SorvaneRIPSetupModel::Cell SorvaneRIPSetupModel::profileCell(const SorvaneRIPInstalledProfile& profile,
                                                             const std::string& column,
                                                             const std::string& formattedDate) {
  if (column == "name") return {profile.file.stem().string(), NoteTone::secondary, true, "Prints with SorvaneCurveSet=" + profile.name};
  if (column == "kind") return {profile.kindText(), NoteTone::secondary, false, ""};
  if (column == "modified") return {formattedDate, NoteTone::secondary, false, ""};
  // Any column other than the three above is treated as the status. A refusal outranks a pending
  // check, so a file with both shows as refused. The reason is repeated as the tooltip, where a
  // narrow column cannot cut it off.
  if (profile.refusal) {
    const std::string text = "Refused: " + Installation::replacingDriverIDs(*profile.refusal);
    return {text, NoteTone::red, false, text};
  }
  if (profile.awaitingCheck)
    return {"Not checked yet", NoteTone::secondary, false,
            "SorvaneRIP checks a new file within half a minute; Refresh List checks it now."};
  return {"Ready", NoteTone::green, false, ""};
}

void SorvaneRIPSetupModel::profileSelectionChanged() {
  const auto chosen = selectedProfiles();
  // A refusal is explained just for a single selected row; with several selected, the status
  // column has to tell them apart.
  if (chosen.size() == 1 && chosen.front().refusal) {
    profilesNote = {quoted(chosen.front().file.stem().string()) + " is refused: " +
                        Installation::replacingDriverIDs(*chosen.front().refusal) +
                        ". It stays out of the Profile list until it is replaced with a file SorvaneRIP accepts.",
                    NoteTone::red};
    return;
  }
  // Red serves as the mark of a refusal note, so leaving a refused profile restores the hint,
  // while a grey note, such as the one after moving files to the Trash, survives a change of
  // selection.
  if (profilesNote.tone == NoteTone::red) profilesNote = hintNote();
}

// ---- log and messages

bool SorvaneRIPSetupModel::appendLog(const std::string& text) {
  const std::string trimmed = platform::trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return false;
  log += trimmed + "\n";
  return true;
}

std::string SorvaneRIPSetupModel::failureMessage(const std::string& output, std::size_t lastLines) {
  std::vector<std::string> lines;
  for (const auto& line : platform::splitLines(SorvaneRIPProfileSaver::lintMessages(output)))
    if (!platform::trimWhitespaceAndNewlines(line).empty()) lines.push_back(line);
  if (lines.empty()) return "The command failed without a message; Details has its output.";
  // Keeps the end of the output: of 8 lines with lastLines 3, first is 5 and the last three
  // remain. Blank lines were dropped before, so they do not use up the allowance.
  const std::size_t first = lines.size() > lastLines ? lines.size() - lastLines : 0;
  return joinedText(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()), "\n");
}

// Text for the log, not for a shell: arguments are joined with plain spaces and no quoting, so a
// location of several words is not marked off from its neighbours.
std::string SorvaneRIPSetupModel::commandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> shown;
  // A device URI may carry a password; the log never shows it.
  for (const auto& argument : arguments) shown.push_back(SorvaneRIPConnections::maskedURI(argument));
  return std::string(Installation::queueToolName) + " " + joinedText(shown, " ");
}

}  // namespace app
