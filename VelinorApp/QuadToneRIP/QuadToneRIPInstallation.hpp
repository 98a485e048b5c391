#pragma once
// The QuadToneRIP installation as the application sees it: templates,
// installer scripts, queues with their inks, installed curves and their
// problems, names for new queues, and the colours of ink channels. Every
// answer is read afresh from the file system; nothing throws, and whatever
// cannot be read gives an empty or absent result.
#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// One queue read from its PPD.
struct QuadToneRIPQueue {
  std::string name;
  std::string ppdModel;
  std::vector<std::string> inks;
  std::optional<std::string> version;
  friend bool operator==(const QuadToneRIPQueue&, const QuadToneRIPQueue&) = default;
};

// One curve file of a queue.
struct QuadToneRIPCurve {
  std::filesystem::path file;
  std::optional<std::chrono::system_clock::time_point> modified;
  std::optional<std::vector<std::string>> inks;
  std::optional<std::string> problem;
  friend bool operator==(const QuadToneRIPCurve&, const QuadToneRIPCurve&) = default;
  // The file name without its extension.
  std::string name() const;
};

class QuadToneRIPInstallation {
 public:
  struct ScriptName {
    std::string queueModel;
    std::string model;
    std::string ppdModel;
    friend bool operator==(const ScriptName&, const ScriptName&) = default;
  };

  // An installer script in the application's resource folder.
  struct BundledInstaller {
    std::string queueModel;
    std::string model;
    std::string ppdModel;
    std::string path;
    bool isolated = false;
    friend bool operator==(const BundledInstaller&, const BundledInstaller&) = default;

    // "install" + queue model [+ "=" + PPD model] + ".command", any case.
    static std::optional<ScriptName> parseScriptName(std::string_view fileName);
    // The ".quad" files beside an isolated script, in plain order.
    std::vector<std::filesystem::path> curveFiles() const;
  };

  // A model a new queue can be made for.
  struct PrinterModel {
    std::string model;
    std::string ppdModel;
    std::string name;
    std::optional<BundledInstaller> installer;
    friend bool operator==(const PrinterModel&, const PrinterModel&) = default;
    bool hasPPDTemplate() const;
  };

  struct CopyResult {
    std::vector<std::filesystem::path> copied;
    std::vector<std::pair<std::string, std::string>> failures;  // file name, message
  };

  // Ink-set codes of curve headers and of PPD "*%Inks" lines.
  static std::optional<std::string> curveHeaderInkCode(std::string_view code);
  static std::optional<std::string> ppdInkCode(std::string_view code);

  static std::vector<std::string> ppdTemplateModels(const std::filesystem::path& folder);
  static std::optional<std::string> installedVersion();
  static std::vector<BundledInstaller> installerScripts(const std::optional<std::filesystem::path>& resourceFolder);
  static std::string queueSuffix(const std::vector<BundledInstaller>& installers);
  static std::vector<PrinterModel> printerModels(const std::vector<BundledInstaller>& installers,
                                                 const std::vector<std::string>& ppdModels);
  static std::string displayName(std::string_view model);

  // The queues of the PPD files in DriverRoots::cupsPPDFolder, their PPDs
  // read through the print layer (a file this user may not read comes from
  // the server).
  static std::vector<QuadToneRIPQueue> queues();
  // The queue of a PPD as stored (gzip or plain): its first 16384 bytes of text.
  static std::optional<QuadToneRIPQueue> queueFromPPD(std::span<const std::uint8_t> ppd, std::string_view name);
  static std::optional<QuadToneRIPQueue> queue(std::string_view ppdText, std::string_view name);
  static std::optional<std::string> ppdValue(std::string_view key, std::string_view ppdText);
  static std::vector<std::string> inks(std::string_view ppdText);
  static std::optional<std::vector<std::string>> inksFromCurveHeader(std::string_view line);
  static std::vector<std::string> inkList(std::string_view commaSeparated);

  static std::optional<std::string> firstLine(const std::filesystem::path& file);
  static std::optional<std::string> curveProblem(std::string_view name, const std::optional<std::string>& firstLine,
                                                 const std::vector<std::string>& printerInks);
  static bool curveInksFit(const std::vector<std::string>& printerInks, const std::vector<std::string>& curveInks);
  static std::vector<QuadToneRIPCurve> curves(const QuadToneRIPQueue& queue);
  static CopyResult copyCurves(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& folder);
  static std::vector<std::string> replacedCurveNames(const std::vector<std::filesystem::path>& candidates,
                                                     const std::vector<QuadToneRIPCurve>& installed);

  // The line colour of a channel or curve label ("# LK Curve"): blanks and
  // "#" removed, lower-cased, matched exactly; black for any other label.
  static InkColor channelColor(std::string_view label);
  // The same, under the name the profile library calls.
  static InkColor normalizedChannelName(std::string_view label);
  static const std::vector<InkColor>& channelColors();
  static const std::vector<InkColor>& translucentChannelColors();

  // Not empty, under 128 bytes, only ASCII letters, digits, "-", "_", ".".
  static bool isValidQueueName(std::string_view name);
  static std::string suggestedQueueName(const PrinterModel& model, std::string_view suffix,
                                        const std::vector<std::string>& existingNames);

  // The file manager's order: case-blind, runs of digits by value.
  static int finderCompare(std::string_view a, std::string_view b);
};

// The names other windows know the channel colours by; all answer from
// QuadToneRIPInstallation's one table.
inline InkColor inkColor(std::string_view channelLabel) { return QuadToneRIPInstallation::channelColor(channelLabel); }
inline InkColor inkLineColor(std::string_view channelLabel) {
  return QuadToneRIPInstallation::channelColor(channelLabel);
}
inline const std::vector<InkColor>& inkCurveColors() { return QuadToneRIPInstallation::channelColors(); }
inline const std::vector<InkColor>& overlayCurveColors() { return QuadToneRIPInstallation::translucentChannelColors(); }

}  // namespace app
