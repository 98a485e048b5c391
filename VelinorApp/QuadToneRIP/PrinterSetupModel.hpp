#pragma once
// The state and rules of the QuadToneRIP Printer Setup window: its lists,
// pop-up items, notes, hints and button states, and the texts of its runs.
// The window draws what this says and forwards the user's choices; every
// member is used on the main thread only.
#include "VelinorApp/Printers/PrinterConnectionChoice.hpp"
#include "VelinorApp/Printers/PrinterSetupItems.hpp"
#include "VelinorApp/QuadToneRIP/PrinterConnections.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPQueueAdmin.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What a background search (or a refresh without one) brings back.
struct ConnectionSearchResult {
  std::uint64_t generation = 0;
  bool searched = false;   // a search was asked for
  bool searchDone = false;  // lpinfo answered with status 0
  std::string searchOutput;
  std::vector<PrinterConnection> printers;  // the ones used: found, else the last found
  QueueDevicePairs queueDevices;
  std::vector<PrinterConnection> connections;
};

struct CurveAddition {
  std::vector<std::filesystem::path> accepted;
  std::vector<std::string> problems;
};

class PrinterSetupModel : public PrinterConnectionChoice {
 public:

  // ---- state
  std::vector<QuadToneRIPInstallation::PrinterModel> models;
  std::string queueSuffix = "-VLN";
  std::vector<PrinterConnection> lastFound;
  QueueDevicePairs queueDevices;
  std::vector<QuadToneRIPQueue> queues;
  std::vector<QuadToneRIPCurve> curves;
  bool nameEdited = false;
  std::optional<std::string> lastConnectionKey;
  std::optional<std::string> searchMessage;
  bool busy = false;
  std::optional<std::string> installedVersion;

  // The choices the window shows (pop-up tags, texts, table rows).
  int modelTag = -1;
  int queueTag = -1;
  std::string nameText;
  std::string addressText;
  std::vector<int> selectedRows;
  Note curvesNote = hintNote();

  // ---- installation and queues
  static bool isInstalled();
  Note statusLine() const;
  // Reads the queues afresh and chooses one (the given name, else the one
  // chosen now, case-blind; else the first). True when the list changed.
  void reloadQueues(const std::optional<std::string>& selecting);
  std::vector<PopupItem> queueItems() const;
  // Re-reads the chosen queue's curves. Without force an unchanged inventory
  // changes nothing and the answer is false; otherwise the rows whose files
  // are still listed stay selected.
  bool reloadCurves(bool force);
  const QuadToneRIPQueue* selectedQueue() const;
  std::vector<QuadToneRIPCurve> selectedCurves() const;
  Note queueInfo() const;
  std::string queueInfoToolTip() const;

  struct CurveButtons {
    bool add = false, trash = false, reveal = false, refresh = false, remove = false, queuePopup = false;
  };
  CurveButtons curveButtons() const;

  // ---- the form
  void buildModels(const std::optional<std::filesystem::path>& resourceFolder);
  std::string namePlaceholder() const { return "QuadP800" + queueSuffix; }
  std::vector<PopupItem> modelItems() const;
  const QuadToneRIPInstallation::PrinterModel* selectedModel() const;

  ModelPairs modelPairs() const;
  // A number for each refresh; only the newest result is taken.
  std::uint64_t beginConnectionRefresh(bool search);
  // Runs lpinfo (when searching) and lpstat -v; call off the main thread.
  static ConnectionSearchResult searchConnections(std::uint64_t generation, bool search,
                                                  std::vector<PrinterConnection> lastFound, ModelPairs pairs);
  // False when a newer refresh has already delivered.
  bool connectionRefreshFinished(const ConnectionSearchResult& result);
  std::vector<PopupItem> connectionItems() const;
  // Refills the connection list and chooses as the window would.
  // After the user's (or a refill's) choice of printer.
  void connectionChanged();
  Note connectionNote() const;
  // The user typed a name.
  void nameTyped(const std::string& text);
  void proposeQueueName();
  std::optional<std::string> selectedDeviceURI() const;
  std::string queueName() const;
  // 0 free, 1 a QuadToneRIP printer, 2 another queue.
  int nameKind() const;

  struct PrinterForm {
    Note modelNote;
    std::string buttonTitle = "Add Printer";
    Note nameHint;
    bool buttonEnabled = false;
  };
  PrinterForm printerForm() const;

  struct PrinterRun {
    std::string queueName;
    bool update = false;
    std::vector<std::filesystem::path> startingCurves;
    std::vector<QuadToneRIPQueueAdmin::Command> commands;
  };
  // None when the form does not allow a run.
  std::optional<PrinterRun> printerRun() const;
  struct AlertText {
    std::string title;
    std::string message;
  };
  AlertText printerReadyText(const PrinterRun& run) const;

  // ---- curves
  static Note hintNote();
  Note problemNote() const;  // the red note for one selected curve, when it has a problem
  void curveSelectionChanged();
  CurveAddition checkCurveFiles(const std::vector<std::filesystem::path>& files, const QuadToneRIPQueue& queue) const;
  static std::string addedTitle(std::size_t copied, std::size_t accepted, std::size_t problems,
                                const std::string& firstCopiedName, const std::string& queueName);
  static AlertText replaceConfirmation(const std::vector<std::string>& names, const std::string& queueName);
  static std::string addedReport(bool refreshed, const std::vector<std::string>& reportLines);
  static Note trashNote(const std::vector<std::filesystem::path>& moved);
  static AlertText removeConfirmation(const std::string& queueName, std::size_t curveCount);

  // ---- log and messages
  std::string log;
  // Trimmed text and a line feed; blank text adds nothing. True when added.
  bool appendLog(const std::string& text);
  static std::string failureSummary(const std::string& output, std::size_t lineCount);

 private:
  std::uint64_t refreshGeneration_ = 0;
  std::uint64_t deliveredGeneration_ = 0;
};

}  // namespace app
