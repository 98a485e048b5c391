#pragma once
// What the QuadToneRIP code takes from the printer directory and SorvaneRIP
// (their tool runner, administrator test, Epson head table and list of every
// queue name), behind one object that tests replace with their own.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct ToolOutcome {
  // -1 when the tool could not start or ran past its deadline.
  int status = -1;
  // Standard output and error together, trimmed.
  std::string output;
  bool timedOut = false;
};

class QuadToneRIPHost {
 public:
  virtual ~QuadToneRIPHost() = default;

  // Runs the tool by argv under LC_ALL=C and LANG=C, both outputs in one
  // stream, decoded as UTF-8, else ISO Latin 1, trimmed; status -1 when it
  // cannot start or runs past the deadline (then timedOut).
  virtual ToolOutcome run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout);

  // Root, or a member of the group the print system lets add printers.
  virtual bool isAdministrator();

  // The printer name of a driver identifier ("escp2-p800") in the head table.
  virtual std::optional<std::string> printerName(const std::string& driverIdentifier);

  // Every queue name: the given queues and the PPD files of the print
  // system's folder, without repeats.
  virtual std::vector<std::string> allQueueNames(const std::vector<std::pair<std::string, std::string>>& queueDevices);

  // Shared, so a background run keeps its host while another is installed.
  static std::shared_ptr<QuadToneRIPHost> current();
  // Null puts the built-in one back.
  static void setCurrent(std::shared_ptr<QuadToneRIPHost> host);
};

// The first blank-separated word that begins with a digit, holds a "." and
// is only digits and dots: the version in a PPD nickname.
std::optional<std::string> versionWord(std::string_view text);

}  // namespace app
