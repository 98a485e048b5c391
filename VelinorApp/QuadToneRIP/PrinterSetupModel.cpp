/*
 * Holds the choices of the QuadToneRIP setup window and derives from them its pop-up items, notes,
 * button states, alert texts and queue commands. Pop-up tags and table rows are indexes into the
 * vectors kept here, so the queue and curve reloads find the old choice again by name or file
 * path. A connection refresh takes three steps: beginConnectionRefresh hands out a number,
 * searchConnections runs the printing tools on its arguments alone, and connectionRefreshFinished
 * stores the result unless a newer one came first. printerForm judges model, device URI and name
 * together, and printerRun builds commands only when that judgment enables the button.
 */
#include "VelinorApp/QuadToneRIP/PrinterSetupModel.hpp"

#include "VelinorApp/Common/JoinedText.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPHost.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Text.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace app {

namespace {

using Installation = QuadToneRIPInstallation;
using namespace std::chrono_literals;

std::string lower(std::string_view text) { return platform::lowercased(text); }

// CUPS treats printer names without regard to case, so "QuadP800" and "quadp800" have to count as
// one queue here.
bool sameName(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

std::string quoted(const std::string& name) { return "“" + name + "”"; }

// A key for comparing model names from different connections: " Epson SC-P800" and "sc-p800" both
// give "sc-p800". The prefix test comes after trimming and lower-casing, since it matches only at
// the very start and in lower case.
std::string modelKey(const std::string& model) {
  std::string text = lower(platform::trimCharacters(model, " \t"));
  if (text.starts_with("epson ")) text = text.substr(6);
  return text;
}

// The download site the not-installed texts name.
constexpr const char* downloadSiteName = "the QuadToneRIP download site";

// The same file or folder reached by two paths (a symbolic link on the way).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  // stat follows symbolic links, and device and inode numbers together identify the file it ends
  // at. A path that cannot be read makes the answer false, so a file that does not exist yet
  // matches nothing.
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

// ---- installation and queues

bool PrinterSetupModel::isInstalled() { return QuadToneRIPDriver::filterIsInstalled(); }

Note PrinterSetupModel::statusLine() const {
  // The version is optional: when it is unknown the sentence simply goes without it.
  if (isInstalled())
    return {"QuadToneRIP" + (installedVersion ? " " + *installedVersion : std::string()) +
                " is installed on this computer.",
            NoteTone::secondary};
  return {std::string("QuadToneRIP is not installed on this computer. Install it first (the Install-QTR package from ") +
              downloadSiteName + "), then come back to this window.",
          NoteTone::red};
}

void PrinterSetupModel::reloadQueues(const std::optional<std::string>& selecting) {
  std::optional<std::string> name = selecting;
  // The name has to be copied before queues is replaced below, because selectedQueue points into
  // the old vector.
  if (!name) {
    if (const auto* queue = selectedQueue()) name = queue->name;
  }
  queues = Installation::queues();
  // The first queue is the fallback when the wanted name is gone; -1 stands for an empty list and
  // makes selectedQueue return null.
  queueTag = queues.empty() ? -1 : 0;
  if (name) {
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (sameName(queues[i].name, *name)) {
        queueTag = static_cast<int>(i);
        break;
      }
  }
}

std::vector<PopupItem> PrinterSetupModel::queueItems() const {
  if (queues.empty()) return {{"No QuadToneRIP printers yet", -1, false, false, ""}};
  std::vector<PopupItem> items;
  for (std::size_t i = 0; i < queues.size(); ++i)
    items.push_back({queues[i].name + " — " + Installation::displayName(queues[i].ppdModel), static_cast<int>(i), true,
                     false, ""});
  return items;
}

// The pointer leads into queues and is good only until that vector is next replaced. The range
// check also covers a tag left over from a longer list.
const QuadToneRIPQueue* PrinterSetupModel::selectedQueue() const {
  if (queueTag < 0 || static_cast<std::size_t>(queueTag) >= queues.size()) return nullptr;
  return &queues[static_cast<std::size_t>(queueTag)];
}

// With no queue chosen the inventory is empty, so a list left from an earlier queue is cleared by
// the same path.
bool PrinterSetupModel::reloadCurves(bool force) {
  const auto* queue = selectedQueue();
  std::vector<QuadToneRIPCurve> inventory = queue ? Installation::curves(*queue) : std::vector<QuadToneRIPCurve>{};
  if (!force && inventory == curves) return false;
  // Rows are remembered by file because their numbers shift: with a, b, c listed and row 2 (c)
  // selected, taking a away puts c in row 1. This must happen before curves is replaced, since
  // selectedCurves looks the rows up in it.
  std::set<std::filesystem::path> remembered;
  for (const auto& curve : selectedCurves()) remembered.insert(curve.file);
  curves = std::move(inventory);
  selectedRows.clear();
  for (std::size_t row = 0; row < curves.size(); ++row)
    if (remembered.contains(curves[row].file)) selectedRows.push_back(static_cast<int>(row));
  return true;
}

// Returns copies, so they outlast a reload of curves. Rows outside the present list are skipped.
std::vector<QuadToneRIPCurve> PrinterSetupModel::selectedCurves() const {
  std::vector<QuadToneRIPCurve> chosen;
  for (const int row : selectedRows)
    if (row >= 0 && static_cast<std::size_t>(row) < curves.size()) chosen.push_back(curves[static_cast<std::size_t>(row)]);
  return chosen;
}

Note PrinterSetupModel::queueInfo() const {
  const auto* queue = selectedQueue();
  if (!queue) return {isInstalled() ? "Add a printer above, then its curves here." : "", NoteTone::secondary};
  std::vector<std::string> parts{Installation::displayName(queue->ppdModel)};
  // The first pair with the queue's name decides. When there is none, the line says nothing about
  // the connection.
  for (const auto& [name, uri] : queueDevices) {
    if (!sameName(name, queue->name)) continue;
    parts.push_back(PrinterConnections::reachesPrinter(uri) ? PrinterConnections::describe(uri) : "no printer connected");
    break;
  }
  if (!queue->inks.empty()) parts.push_back("inks " + joinedText(queue->inks, " "));
  parts.push_back(curves.empty() ? "no curves yet"
                  : curves.size() == 1 ? "1 curve"
                                       : std::to_string(curves.size()) + " curves");
  // Curves with a problem are counted in the total as well: five curves of which two have a
  // problem read "5 curves · 2 left out".
  const auto leftOut = std::count_if(curves.begin(), curves.end(), [](const auto& c) { return c.problem.has_value(); });
  if (leftOut > 0) parts.push_back(std::to_string(leftOut) + " left out");
  return {joinedText(parts, " · "), NoteTone::secondary};
}

std::string PrinterSetupModel::queueInfoToolTip() const {
  const auto* queue = selectedQueue();
  if (!queue) return {};
  const auto folder = QuadToneRIPDriver::curveFolder(queue->name);
  return folder ? folder->string() : std::string();
}

PrinterSetupModel::CurveButtons PrinterSetupModel::curveButtons() const {
  const bool chosen = selectedQueue() != nullptr;
  // These conditions hold for the buttons that work on the queue or its curves. Reveal needs just
  // a chosen queue and the pop-up just a list with queues, so both stay available during a run.
  const bool usable = isInstalled() && chosen && !busy;
  CurveButtons buttons;
  buttons.add = buttons.refresh = buttons.remove = usable;
  buttons.trash = usable && !selectedCurves().empty();
  buttons.reveal = chosen;
  buttons.queuePopup = !queues.empty();
  return buttons;
}

// ---- the form

void PrinterSetupModel::buildModels(const std::optional<std::filesystem::path>& resourceFolder) {
  const auto installers = Installation::installerScripts(resourceFolder);
  // Replaces the default suffix from the header; namePlaceholder and proposeQueueName both build
  // names with it.
  queueSuffix = Installation::queueSuffix(installers);
  models = Installation::printerModels(installers, Installation::ppdTemplateModels(QuadToneRIPDriver::templatesFolder()));
  // The old tag would mean nothing in a rebuilt list, so the choice goes back to the first model,
  // or to -1 when there is none.
  modelTag = models.empty() ? -1 : 0;
}

std::vector<PopupItem> PrinterSetupModel::modelItems() const {
  if (models.empty()) return {{"No printer descriptions found", -1, false, false, ""}};
  std::vector<PopupItem> items;
  // The header goes in once, before the first model without an installer, which relies on models
  // listing those with installers first. Tags stay model indexes in spite of the two extra rows:
  // after two models with installers, the next model is the fifth item but has tag 2.
  bool headerShown = false;
  for (std::size_t i = 0; i < models.size(); ++i) {
    const auto& model = models[i];
    if (!model.installer && !headerShown) {
      headerShown = true;
      // When no model has an installer there is nothing to set the others apart from, so separator
      // and header are left out.
      if (i > 0) {
        items.push_back({"", -1, false, true, ""});
        items.push_back({"Other QuadToneRIP printers", -1, false, false, ""});
      }
    }
    std::string title = model.name;
    // The model and its description can differ; the title then names the description it borrows.
    if (!sameName(model.ppdModel, model.model)) title += " (uses the " + model.ppdModel + " description)";
    const std::string tip = model.installer ? "Queue Quad" + model.installer->queueModel + ", description Quad" +
                                                  model.installer->ppdModel + ".ppd.gz"
                                            : "Description Quad" + model.ppdModel + ".ppd.gz";
    items.push_back({title, static_cast<int>(i), true, false, tip});
  }
  return items;
}

const QuadToneRIPInstallation::PrinterModel* PrinterSetupModel::selectedModel() const {
  if (modelTag < 0 || static_cast<std::size_t>(modelTag) >= models.size()) return nullptr;
  return &models[static_cast<std::size_t>(modelTag)];
}

// The codes are lower-cased here because connectionChanged compares a connection's driver codes
// with lower-cased model codes. The pairs are copies, so the background search does not need to
// touch models.
ModelPairs PrinterSetupModel::modelPairs() const {
  ModelPairs pairs;
  for (const auto& model : models) pairs.emplace_back(lower(model.model), model.name);
  return pairs;
}

// Begins a refresh on the main thread. The message of an earlier failed search is cleared here and
// not on success, so it stays visible through refreshes that do not search.
std::uint64_t PrinterSetupModel::beginConnectionRefresh(bool search) {
  if (search) {
    searching = true;
    searchMessage.reset();
    if (connections.empty()) fillConnections({});
  }
  // Counted up before it is returned, so the first refresh is number 1 and counts as newer than
  // the 0 that deliveredGeneration_ starts with.
  return ++refreshGeneration_;
}

// Static and fed by value, so it can run on a background thread while the window goes on changing
// the model.
ConnectionSearchResult PrinterSetupModel::searchConnections(std::uint64_t generation, bool search,
                                                            std::vector<PrinterConnection> lastFound,
                                                            ModelPairs pairs) {
  ConnectionSearchResult result;
  result.generation = generation;
  result.searched = search;
  const platform::CupsToolPaths paths = QuadToneRIPQueueAdmin::toolPaths();
  const auto host = QuadToneRIPHost::current();
  std::vector<PrinterConnection> found;
  if (search) {
    // lpinfo gives up on its own after 5 s; the deadline is for a tool that hangs.
    const ToolOutcome lpinfo = host->run(
        paths.lpinfo, {"--include-schemes", "usb,dnssd,snmp", "--timeout", "5", "-l", "-v"}, 30s);
    if (lpinfo.status == 0) {
      found = PrinterConnections::parseFoundDevices(lpinfo.output);
      result.searchDone = true;
    } else {
      // The output is kept for connectionRefreshFinished to log; searchDone stays false and marks
      // the search as failed.
      result.searchOutput = lpinfo.output;
    }
  }
  const ToolOutcome lpstat = host->run(paths.lpstat, {"-v"}, 15s);
  // On any other status the queue list stays empty and the result is built from the printers
  // alone.
  if (lpstat.status == 0) result.queueDevices = PrinterConnections::parseQueueDevices(lpstat.output);
  // Without a completed search the printers found last time are used again, so refreshing just the
  // queues, or a failed search, does not drop them from the list.
  result.printers = result.searchDone ? std::move(found) : std::move(lastFound);
  result.connections = PrinterConnections::search(result.printers, result.queueDevices, pairs);
  return result;
}

bool PrinterSetupModel::connectionRefreshFinished(const ConnectionSearchResult& result) {
  if (result.searched && result.generation >= deliveredGeneration_) searching = false;
  // An older refresh that ends after a newer one brings nothing newer.
  if (result.generation < deliveredGeneration_) {
    // The search is over even though its result is dropped, so the note must stop saying that it
    // is looking. For example, when refresh 3 has delivered and search 2 ends after it, only this
    // flag changes.
    if (result.searched) searching = false;
    return false;
  }
  deliveredGeneration_ = result.generation;
  queueDevices = result.queueDevices;
  // Kept for the next refresh, which passes it back to searchConnections in case it does not
  // search or its search fails.
  lastFound = result.printers;
  if (result.searched && !result.searchDone) {
    appendLog("Printer search: " + result.searchOutput);
    searchMessage =
        "This computer did not search for printers (that needs an administrator), so these are the ones it already "
        "prints to. Not listed? Choose Network Address… for a printer on the network.";
  }
  fillConnections(result.connections);
  return true;
}

std::vector<PopupItem> PrinterSetupModel::connectionItems() const {
  return connectionItemsWith(" (no QuadToneRIP description)");
}

// Reacts just once to each change of connection. lastConnectionKey holds the one handled last, so
// a refill that lands on the same printer does not undo a model the user has picked by hand since.
// The key for a network address is a fixed word, so editing the address does not count as a new
// choice.
void PrinterSetupModel::connectionChanged() {
  std::optional<std::string> key;
  if (connectionTag == networkAddressTag)
    key = "address";
  else if (const auto* connection = selectedConnection())
    key = connection->uri;
  if (!key) {
    if (!lastConnectionKey) return;
    // With the key forgotten, the same printer counts as a new choice when it comes back.
    lastConnectionKey.reset();
  } else {
    if (key == lastConnectionKey) return;
    lastConnectionKey = key;
    // The first driver code picks the model. When no model has that code, the present choice
    // stays.
    if (const auto* connection = selectedConnection(); connection && !connection->drivers.empty()) {
      for (std::size_t i = 0; i < models.size(); ++i)
        if (lower(models[i].model) == connection->drivers.front()) {
          modelTag = static_cast<int>(i);
          break;
        }
    }
  }
  // Comes last because the proposal depends on the model chosen above.
  proposeQueueName();
}

// The order of the branches is the order of importance: a typed address comes before a running
// search, that before a failed one, and the state of the list comes last.
Note PrinterSetupModel::connectionNote() const {
  Note note;
  if (connectionTag == networkAddressTag) {
    const std::string typed = platform::trimCharacters(addressText, " \t");
    // Blank text gets the instructions below instead of the red note, so the user is not corrected
    // before typing anything.
    if (!typed.empty() && !PrinterConnections::lpdURI(addressText))
      return {"That is not an address. Type the printer's IP address, its host name, or a device URI such as "
              "socket://192.168.1.40.",
              NoteTone::red};
    note.text = "Type the printer's IP address, shown on its control panel under the network settings. The printer is "
                "reached the way QuadToneRIP's own installer reaches it (LPD).";
  } else if (searching) {
    note.text = "Looking for Epson printers connected to this computer…";
  } else if (searchMessage) {
    note.text = *searchMessage;
  } else if (!connections.empty()) {
    const auto* chosen = selectedConnection();
    if (chosen && chosen->drivers.empty()) {
      note = {"QuadToneRIP has no description for this printer. Choose a model below only if you know its description "
              "fits.",
              NoteTone::orange};
    } else if (chosen && !chosen->usedBy.empty()) {
      std::vector<std::string> names;
      // At most three names are spelled out; with five queues the note lists three and ends "and 2
      // more".
      for (std::size_t i = 0; i < chosen->usedBy.size() && i < 3; ++i) names.push_back(quoted(chosen->usedBy[i]));
      note.text = "This computer already prints to it as " + joinedText(names, ", ") +
                  (chosen->usedBy.size() > 3 ? " and " + std::to_string(chosen->usedBy.size() - 3) + " more" : "") +
                  ". Those printers stay as they are.";
    } else {
      note.text = "Not listed? Turn the printer on and connect it, then click Search Again.";
    }
  } else {
    note.text = "No Epson found. Turn the printer on and connect it, then click Search Again. For a printer on the "
                "network you can also choose Network Address…";
  }
  // Kind 2 is IPP or AirPrint. The extra sentence is added only if another listed connection has
  // the same model key and a different kind; the chosen one is left out by comparing addresses.
  if (const auto* chosen = selectedConnection(); chosen && PrinterConnections::kind(chosen->uri) == 2) {
    const bool direct = std::any_of(connections.begin(), connections.end(), [&](const PrinterConnection& other) {
      return &other != chosen && modelKey(other.model) == modelKey(chosen->model) &&
             PrinterConnections::kind(other.uri) != 2;
    });
    if (direct) note.text += " This is its AirPrint connection; the USB or Bonjour one listed for it is the more direct route.";
  }
  return note;
}

void PrinterSetupModel::nameTyped(const std::string& text) {
  nameText = text;
  // Emptying the field gives the name back to proposeQueueName, which leaves a typed name alone.
  nameEdited = !text.empty();
}

void PrinterSetupModel::proposeQueueName() {
  const auto* model = selectedModel();
  if (nameEdited || !model) return;
  // If a queue with the same description already prints to this connection, its name is proposed.
  // The form then offers an update of that queue rather than a second one for the same printer.
  if (const auto* connection = selectedConnection()) {
    for (const auto& queue : queues) {
      if (!sameName(queue.ppdModel, model->ppdModel)) continue;
      for (const auto& user : connection->usedBy)
        if (sameName(user, queue.name)) {
          nameText = queue.name;
          return;
        }
    }
  }
  nameText = Installation::suggestedQueueName(*model, queueSuffix, QuadToneRIPHost::current()->allQueueNames(queueDevices));
}

// None when the address cannot be read as one or when no connection is chosen; printerForm then
// keeps the button off.
std::optional<std::string> PrinterSetupModel::selectedDeviceURI() const {
  if (connectionTag == networkAddressTag) return PrinterConnections::lpdURI(addressText);
  if (const auto* connection = selectedConnection()) return connection->uri;
  return std::nullopt;
}

// The checks and the commands both take the name from here, so spaces around the typed text cannot
// make them differ.
std::string PrinterSetupModel::queueName() const { return platform::trimCharacters(nameText, " \t"); }

int PrinterSetupModel::nameKind() const {
  std::vector<std::string> quadNames;
  for (const auto& queue : queues) quadNames.push_back(queue.name);
  // The order of the lists matters: the QuadToneRIP names go first and stand for answer 1, the
  // names of all queues second for answer 2.
  return PrinterConnections::membership(queueName(), quadNames, QuadToneRIPHost::current()->allQueueNames(queueDevices));
}

// buttonEnabled starts false, so each early return leaves the button off; only an update and a
// free name copy canAdd into it.
PrinterSetupModel::PrinterForm PrinterSetupModel::printerForm() const {
  PrinterForm form;
  const auto* model = selectedModel();
  // Gathers what does not depend on the name. A missing description file clears it further down.
  bool canAdd = isInstalled() && !busy && model && selectedDeviceURI();
  if (model) {
    if (isInstalled() && !model->hasPPDTemplate()) {
      form.modelNote = {"QuadToneRIP on this computer has no description for the " + model->ppdModel + " (Quad" +
                            model->ppdModel + ".ppd.gz). Install the newest QuadToneRIP.",
                        NoteTone::red};
      canAdd = false;
    } else if (model->installer && !sameName(model->ppdModel, model->model)) {
      form.modelNote.text = "QuadToneRIP ships no " + model->model + " description; this app's installer makes the " +
                            model->model + " from the " + model->installer->ppdModel + "'s, as it does in a terminal.";
    } else if (!model->installer) {
      form.modelNote.text =
          "Not one of the printers this app is made for, but QuadToneRIP describes it, so it can be added.";
    }
  }
  const std::string name = queueName();
  if (name.empty()) {
    form.nameHint = {"Give the printer a name.", NoteTone::secondary};
    return form;
  }
  // A name has to pass the naming rules and also give a curve folder, since the queue's curves are
  // kept there. Empty names have returned above, so front() has a character to read.
  if (!Installation::isValidQueueName(name) || !QuadToneRIPDriver::curveFolder(name)) {
    form.nameHint = {name.front() == '-' ? "Start the name with a letter or a digit."
                                         : "Use letters, digits, - _ or . only, with no spaces.",
                     NoteTone::red};
    return form;
  }
  switch (nameKind()) {
    case 1: {
      form.buttonTitle = "Update Printer";
      const auto existing = std::find_if(queues.begin(), queues.end(), [&](const auto& q) { return sameName(q.name, name); });
      // An update that changes the printer's description gets an orange warning, but the button
      // stays available.
      if (model && existing != queues.end() && !sameName(existing->ppdModel, model->ppdModel)) {
        const std::string shown = Installation::displayName(existing->ppdModel);
        form.nameHint = {quoted(existing->name) + " is a QuadToneRIP " + shown + ". Updating it makes it a " +
                             model->name + ", and curves made for the " + shown +
                             " are left out of its Curve popups if the inks differ.",
                         NoteTone::orange};
      } else {
        form.nameHint = {"Updates the QuadToneRIP printer " + quoted(name) +
                             ": its description and connection are rewritten for this version of QuadToneRIP. Its "
                             "curves stay.",
                         NoteTone::secondary};
      }
      form.buttonEnabled = canAdd;
      return form;
    }
    // A queue of another driver must not be overwritten. The button stays off, and so printerRun
    // gives no commands for it either.
    case 2:
      form.nameHint = {quoted(name) + " is a printer on this computer with another driver. Choose another name, so that "
                                      "printer stays as it is.",
                       NoteTone::red};
      return form;
    default:
      // The prefix changes just the hint; either way the name is free and can be added.
      if (name.starts_with("Quad"))
        form.nameHint.text = "The printer appears under this name in every Print dialog, and its curves go in " +
                             QuadToneRIPDriver::curvesRootFolder().string() + "/<name>.";
      else
        form.nameHint.text = "QuadToneRIP's own installer names its printers Quad<model>; a name without Quad works too.";
      form.buttonEnabled = canAdd;
      return form;
  }
}

std::optional<PrinterSetupModel::PrinterRun> PrinterSetupModel::printerRun() const {
  const auto* model = selectedModel();
  const auto uri = selectedDeviceURI();
  // Asks the form again, so a run cannot start in a state where the button would be off.
  if (!model || !uri || !printerForm().buttonEnabled) return std::nullopt;
  PrinterRun run;
  run.queueName = queueName();
  run.update = nameKind() == 1;
  // An update leaves startingCurves empty, so the bundled curves do not go over the ones the queue
  // already has.
  if (!run.update && model->installer) run.startingCurves = model->installer->curveFiles();
  // The template is looked up by ppdModel, not by model, because some models are made from another
  // one's description.
  auto commands = QuadToneRIPQueueAdmin::createQueueCommands(run.queueName,
                                                             QuadToneRIPDriver::templatePath(model->ppdModel).string(),
                                                             *uri, PrinterConnections::describe(*uri), run.startingCurves);
  if (!commands) return std::nullopt;
  run.commands = std::move(*commands);
  return run;
}

PrinterSetupModel::AlertText PrinterSetupModel::printerReadyText(const PrinterRun& run) const {
  if (run.update)
    return {quoted(run.queueName) + " is updated",
            "Its description and connection are now those of QuadToneRIP" +
                (installedVersion ? " " + *installedVersion : std::string()) + ". Its curves are as they were."};
  std::string message = "Choose " + quoted(run.queueName) +
                        " in any Print dialog: the QuadToneRIP pane under Printer Options holds its Curve popups, "
                        "resolution and paper feed.";
  if (run.startingCurves.empty())
    message += "\n\nNext, add the curves it prints with, under Curves.";
  else
    message += "\n\nIt starts with " +
               (run.startingCurves.size() == 1 ? std::string("the curve")
                                               : "the " + std::to_string(run.startingCurves.size()) + " curves") +
               " this app bundles for it; add the curves you make under Curves.";
  return {quoted(run.queueName) + " is ready", message};
}

// ---- curves

Note PrinterSetupModel::hintNote() {
  return {"Drag .quad files onto the list to add them. A curve added again under its name replaces the old one.",
          NoteTone::secondary};
}

// Speaks only for a single selected curve; with none or several selected the note is empty, which
// curveSelectionChanged takes as no problem.
Note PrinterSetupModel::problemNote() const {
  const auto chosen = selectedCurves();
  if (chosen.size() != 1 || !chosen.front().problem) return {};
  return {"“" + chosen.front().name() + "” is left out of the Print dialog: " + *chosen.front().problem +
              ". It stays out until it is replaced with a file quadcurves accepts.",
          NoteTone::red};
}

void PrinterSetupModel::curveSelectionChanged() {
  // A red note is taken to be about the earlier selection and gives way to the hint. Notes in
  // another tone stay when the selection changes.
  if (Note note = problemNote(); !note.text.empty())
    curvesNote = note;
  else if (curvesNote.tone == NoteTone::red)
    curvesNote = hintNote();
}

// Each file ends up either in accepted or with one line in problems, since the first check it
// fails ends its turn. A curve of the same name in the folder is no problem here when it is a
// different file.
CurveAddition PrinterSetupModel::checkCurveFiles(const std::vector<std::filesystem::path>& files,
                                                 const QuadToneRIPQueue& queue) const {
  CurveAddition addition;
  const auto folder = QuadToneRIPDriver::curveFolder(queue.name);
  for (const auto& file : files) {
    const std::string fileName = file.filename().string();
    std::error_code error;
    // The extension is compared without case, so "A.QUAD" passes, while a folder named like a
    // curve does not. Passing the error code keeps is_directory from throwing on a path it cannot
    // read.
    if (lower(file.extension().string()) != ".quad" || std::filesystem::is_directory(file, error)) {
      addition.problems.push_back(fileName + ": not a .quad file");
      continue;
    }
    // Keeps a curve from being copied onto itself. The folder is compared as text, then by
    // identity for a path through a symbolic link, and last the file itself, for a link elsewhere
    // that leads to the installed curve.
    if (folder && (file.parent_path().lexically_normal() == folder->lexically_normal() ||
                   sameFile(file.parent_path(), *folder) || sameFile(file, *folder / file.filename()))) {
      addition.problems.push_back(fileName + ": already in " + queue.name);
      continue;
    }
    if (auto problem = Installation::curveProblem(file.stem().string(), Installation::firstLine(file), queue.inks)) {
      addition.problems.push_back(fileName + ": " + *problem);
      continue;
    }
    addition.accepted.push_back(file);
  }
  return addition;
}

// The total includes the files refused by the checks: with 3 accepted, 2 of them copied and 1
// refused, the title says "Added 2 of 4 curves".
std::string PrinterSetupModel::addedTitle(std::size_t copied, std::size_t accepted, std::size_t problems,
                                          const std::string& firstCopiedName, const std::string& queueName) {
  if (copied == 0) return "No curves were added to " + queueName;
  if (problems > 0 || copied != accepted)
    return "Added " + std::to_string(copied) + " of " + std::to_string(accepted + problems) + " curves to " + queueName;
  // From here on each accepted file was copied and none was refused, so accepted is also the
  // number copied.
  if (accepted == 1) return "Added " + quoted(firstCopiedName) + " to " + queueName;
  return "Added " + std::to_string(accepted) + " curves to " + queueName;
}

PrinterSetupModel::AlertText PrinterSetupModel::replaceConfirmation(const std::vector<std::string>& names,
                                                                    const std::string& queueName) {
  if (names.size() == 1)
    return {"Replace " + quoted(names.front()) + " in " + queueName + "?",
            "A curve with this name is installed already.\n\nThe new files take their place."};
  return {"Replace " + std::to_string(names.size()) + " curves in " + queueName + "?",
          "Curves with these names are installed already:\n" + joinedText(names, "\n") +
              "\n\nThe new files take their place."};
}

std::string PrinterSetupModel::addedReport(bool refreshed, const std::vector<std::string>& reportLines) {
  std::string text = refreshed ? "They are in the QuadToneRIP pane's Curve popups the next time you open the Print dialog."
                               : "They are in the printer's folder, but the Print dialog's Curve popups were not "
                                 "refreshed: click Refresh List to try again.";
  if (!reportLines.empty()) text += "\n\nNot added:\n" + joinedText(reportLines, "\n");
  return text;
}

Note PrinterSetupModel::trashNote(const std::vector<std::filesystem::path>& moved) {
  if (moved.size() == 1)
    return {"“" + moved.front().stem().string() + "” is in the Trash. Put it back from there to install it again.",
            NoteTone::secondary};
  return {std::to_string(moved.size()) + " curves are in the Trash. Put them back from there to install them again.",
          NoteTone::secondary};
}

PrinterSetupModel::AlertText PrinterSetupModel::removeConfirmation(const std::string& queueName, std::size_t curveCount) {
  AlertText text{"Remove the printer " + quoted(queueName) + "?", "It leaves every Print dialog."};
  // The folder is mentioned only when it holds curves; otherwise there is nothing to say about
  // what stays behind.
  if (curveCount > 0)
    text.message += " Its " + (curveCount == 1 ? std::string("1 curve") : std::to_string(curveCount) + " curves") +
                    " stay in its folder unless you move the folder to the Trash; a printer added again under the "
                    "same name finds them there.";
  return text;
}

// ---- log and messages

bool PrinterSetupModel::appendLog(const std::string& text) {
  const std::string trimmed = platform::trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return false;
  log += trimmed + "\n";
  return true;
}

// Picks the end of a tool's output for an alert. Tool prefixes are cut first, and a line that is
// blank after that does not count towards lineCount.
std::string PrinterSetupModel::failureSummary(const std::string& output, std::size_t lineCount) {
  std::vector<std::string> lines;
  for (std::string line : platform::splitLinesLF(output)) {
    if (line.starts_with("lpadmin: ")) line = line.substr(9);
    if (line.starts_with("quadcurves: ")) line = line.substr(12);
    if (platform::trimCharacters(line, " \t").empty()) continue;
    lines.push_back(line);
  }
  if (lines.empty()) return "The command failed without a message; Details has its output.";
  // The comparison keeps the unsigned subtraction from wrapping: five lines with a lineCount of 3
  // start at index 2, while two lines start at 0.
  const std::size_t first = lines.size() > lineCount ? lines.size() - lineCount : 0;
  return joinedText(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()), "\n");
}

}  // namespace app
