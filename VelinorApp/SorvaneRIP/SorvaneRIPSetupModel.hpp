#pragma once
// The state and rules of the SorvaneRIP Printer Setup window: its lists,
// pop-up items, notes, hints and button states, and the texts of its runs
// and alerts. The window draws what this says and forwards the user's
// choices; every member is used on the main thread only.
#include "VelinorApp/Printers/PrinterConnectionChoice.hpp"
#include "VelinorApp/Printers/PrinterSetupItems.hpp"
#include "VelinorApp/Printers/SorvaneRIPConnection.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstallation.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstalledProfile.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPPrinterListing.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPQueueAdmin.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

class SorvaneRIPSetupModel : public PrinterConnectionChoice {
 public:
  static constexpr const char* lastProfileFolderKey = "SorvaneRIPPrinterSetup.lastProfileFolder";

  // ---- state
  std::vector<SorvaneRIPInstallation::PrinterModel> models;
  std::vector<SorvaneRIPConnection> lastFound;
  std::vector<SorvaneRIPConnections::QueueDevice> queueDevices;
  std::vector<SorvaneRIPQueue> queues;
  std::vector<SorvaneRIPInstalledProfile> profiles;
  bool nameEdited = false;
  std::optional<std::string> lastConnectionKey;
  std::optional<std::string> searchMessage;

  // The choices the window shows (pop-up tags, field texts, table rows).
  int modelTag = -1;
  int queueTag = -1;
  std::string nameText;
  std::string addressText;
  std::vector<int> selectedRows;
  Note profilesNote = hintNote();
  std::string log;

  // Jobs are counted, so the first of two to end does not clear the busy
  // state of the other; an administrator run counts as one too.
  bool busy() const { return runningJobs_ > 0; }
  void jobStarted() { ++runningJobs_; }
  void jobEnded() {
    if (runningJobs_ > 0) --runningJobs_;
  }

  // ---- installation and queues
  static bool isInstalled();
  static Note statusLine(const std::optional<std::string>& version);
  void reloadQueues(const std::optional<std::string>& selecting);
  std::vector<PopupItem> queueItems() const;
  const SorvaneRIPQueue* selectedQueue() const;
  std::vector<SorvaneRIPInstalledProfile> selectedProfiles() const;
  // Without force an unchanged list changes nothing and the answer is false;
  // otherwise the rows whose files are still listed stay selected.
  bool reloadProfiles(bool force);
  Note queueInfo() const;
  std::string queueInfoToolTip() const;
  std::optional<std::filesystem::path> selectedProfileFolder() const;

  struct ProfileButtons {
    bool add = false, trash = false, reveal = false, refresh = false, remove = false, queuePopup = false;
  };
  ProfileButtons profileButtons() const;

  // ---- adding a printer
  void loadModels();
  std::vector<PopupItem> modelItems() const;
  const SorvaneRIPInstallation::PrinterModel* selectedModel() const;

  struct ConnectionRefresh {
    std::uint64_t generation = 0;
    bool searched = false;
    SorvaneRIPPrinterListing listing;
  };
  // A number for each refresh; older results never replace newer ones.
  std::uint64_t beginConnectionRefresh(bool search);
  // Runs the listings; call off the main thread.
  static ConnectionRefresh runConnectionRefresh(std::uint64_t generation, bool search,
                                                std::vector<SorvaneRIPConnection> lastFound,
                                                std::vector<SorvaneRIPInstallation::PrinterModel> models);
  enum class RefreshTaken { applied, stale, staleSearch };
  // staleSearch: a search that a newer refresh overtook; its devices are
  // kept and one plain refresh should follow to show them.
  RefreshTaken connectionRefreshFinished(const ConnectionRefresh& result);
  std::vector<PopupItem> connectionItems() const;
  // After a choice of printer (the user's or a rebuild's): model and name.
  void connectionChanged();
  Note connectionNote() const;
  void modelChanged();
  void nameTyped(const std::string& text);
  void suggestName();
  std::optional<std::string> newPrinterURI() const;
  std::string trimmedName() const;
  std::vector<std::string> allQueueNames() const;

  struct CreateForm {
    std::string buttonTitle = "Add Printer";
    Note nameHint;
    bool buttonEnabled = false;
  };
  CreateForm createForm() const;

  struct CreateRun {
    std::string name;
    bool update = false;
    std::vector<std::string> arguments;
  };
  std::optional<CreateRun> createRun() const;
  struct AlertText {
    std::string title;
    std::string message;
  };
  static AlertText createdText(const CreateRun& run, const std::optional<std::string>& version);

  // ---- profiles
  static Note hintNote();
  static bool isProfileFile(const std::filesystem::path& file);
  struct ProfileAddition {
    std::vector<std::filesystem::path> accepted;
    std::vector<std::string> skipped;
  };
  static ProfileAddition checkProfileFiles(const std::vector<std::filesystem::path>& files,
                                           const SorvaneRIPQueue& queue);
  static AlertText replaceConfirmation(const std::vector<std::string>& names, const std::string& queueName);
  struct InstallSummary {
    AlertText text;
    bool complete = false;  // informational when every file went in
  };
  static InstallSummary installSummary(const SorvaneRIPQueueAdmin::InstallReport& report, std::size_t accepted,
                                       const std::vector<std::string>& skipped, const std::string& queueName);
  static std::optional<Note> trashNote(const std::vector<std::filesystem::path>& moved);
  static AlertText removeConfirmation(const std::string& queueName, std::size_t profileCount);
  // The note after Refresh List, or none when the run failed and an alert is due.
  static std::optional<Note> refreshListNote(const SorvaneRIPQueueAdmin::Outcome& outcome, const std::string& queueName);

  struct Cell {
    std::string text;
    NoteTone tone = NoteTone::secondary;
    bool primary = false;  // the label colour, not the secondary one
    std::string toolTip;
  };
  // Columns "name", "kind", "modified", "status"; dates come formatted.
  static Cell profileCell(const SorvaneRIPInstalledProfile& profile, const std::string& column,
                          const std::string& formattedDate);
  void profileSelectionChanged();

  // ---- log and messages
  // Trimmed text and a line feed; blank text adds nothing. True when added.
  bool appendLog(const std::string& text);
  static std::string failureMessage(const std::string& output, std::size_t lastLines);
  static std::string commandLine(const std::vector<std::string>& arguments);

  // Test seam: where the listings' lpinfo and lpstat are.
  static void setListingTools(const SorvaneRIPPrinterListing::Tools& tools);
  static void resetListingTools();

 private:
  int runningJobs_ = 0;
  std::uint64_t refreshGeneration_ = 0;
  std::uint64_t deliveredGeneration_ = 0;
  std::uint64_t searchGeneration_ = 0;
};

}  // namespace app
