#pragma once
// The ink descriptor window's model: the QuadToneRIP printers to choose from,
// the quadinstall run for the chosen one, and what its output says.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace app {

class InkDescriptorInstaller {
 public:
  // The queue names that begin with "quad" (any case) go into the pop-up.
  void loadPrinters(const std::vector<std::string>& allPrinterNames);
  // The printer names of the print server, by queue.
  static std::vector<std::string> printerNamesOfThisComputer();

  std::vector<std::string> allPrinterNames;
  std::vector<std::string> quadPrinterNames;
  std::vector<std::string> nonQuadPrinterNames;
  // The first QuadToneRIP printer once loaded, or none.
  std::optional<std::string> selectedPrinter;
  void choosePrinter(const std::optional<std::string>& title);
  // " @ " → "___", " " → "_", and each apostrophe form → "_9".
  static std::string printerQueueName(std::string title);

  static bool isQuadToneRIPInstalled();

  enum class Kind { notInstalled, noPrinter, noWriteAccess, noPPD, rejected, installed, nothingInstalled };
  struct Alert {
    std::string message;
    std::string informative;
    bool warning = true;
    std::vector<std::string> buttons;  // empty: "OK"
    bool offersDownload = false;       // "OK" opens the download page
  };
  struct Result {
    std::vector<Alert> alerts;  // in the order they show
    std::vector<std::string> installed;
    std::vector<std::string> rejected;
  };

  struct Run {
    int status = -1;
    bool started = false;
    bool timedOut = false;
    std::string output;  // raw bytes
  };
  // quadinstall <selected printer without "Quad"> by argv; bounded.
  static Run runQuadinstall(const std::string& printer, std::chrono::milliseconds timeout = std::chrono::seconds(300));
  // The alerts a finished run gives.
  static Result judge(const std::string& printer, const Run& run);
  static Alert notInstalledAlert();
  // Installing with QuadToneRIP there but no QuadToneRIP printer to install for.
  static Alert noPrinterAlert();
  // Why nothing can be installed now, for the window to show; none when a
  // QuadToneRIP printer can be chosen and the driver is there.
  std::optional<std::string> unavailableNote() const;
  // Names quadinstall reports must fit this to count as installed.
  static bool isReportableCurveName(const std::string& name);
};

}  // namespace app
