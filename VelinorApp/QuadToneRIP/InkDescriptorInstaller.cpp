/*
 * Sorts print queues into QuadToneRIP printers and others, runs quadinstall for a printer, and
 * turns what it printed into alerts. loadPrinters() makes a first choice and choosePrinter()
 * replaces it. Running and judging are static and don't read that choice, so the caller passes the
 * printer's name to runQuadinstall() and then to judge() along with the Run.
 */
#include "VelinorApp/QuadToneRIP/InkDescriptorInstaller.hpp"

#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/Printers.hpp"

#include <algorithm>

namespace app {

namespace {

constexpr const char* downloadInformative =
    "Please download and run the latest version of the QuadToneRIP istaller .pkg file.\n\nClick OK to go to the "
    "QuadToneRIP Downloads page and then download and run the .pkg file";

constexpr const char* noPrinterText =
    "Only print queues whose names begin with \u201cQuad\u201d are QuadToneRIP printers, and this computer has none. "
    "Add one with Tools \u25b8 QuadToneRIP Printer Setup\u2026, then choose it here.";

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty string matches everywhere and the loop
// would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Blank lines are dropped before counting. With 8 lines left and a count of 6, copying starts at
// index 2; with 6 or fewer it starts at 0, and the comparison keeps the unsigned subtraction from
// wrapping.
std::string lastLines(const std::string& output, std::size_t count) {
  std::vector<std::string> lines;
  for (const auto& line : platform::splitLinesLF(output))
    if (!platform::trimWhitespaceAndNewlines(line).empty()) lines.push_back(line);
  std::string text;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
    text += (text.empty() ? "" : "\n") + lines[i];
  return text;
}

}  // namespace

void InkDescriptorInstaller::loadPrinters(const std::vector<std::string>& names) {
  allPrinterNames = names;
  quadPrinterNames.clear();
  nonQuadPrinterNames.clear();
  for (const auto& name : names)
    (platform::lowercased(name).starts_with("quad") ? quadPrinterNames : nonQuadPrinterNames).push_back(name);
  // Loading drops an earlier choice, even if that printer is still listed.
  selectedPrinter.reset();
  if (!quadPrinterNames.empty()) selectedPrinter = printerQueueName(quadPrinterNames.front());
}

std::vector<std::string> InkDescriptorInstaller::printerNamesOfThisComputer() {
  std::vector<std::string> names;
  for (const auto& printer : platform::listPrinters()) names.push_back(printer.queue);
  return names;
}

// The title is converted to queue form but not checked against the loaded names; no title clears
// the choice.
void InkDescriptorInstaller::choosePrinter(const std::optional<std::string>& title) {
  selectedPrinter = title ? std::optional(printerQueueName(*title)) : std::nullopt;
}

std::string InkDescriptorInstaller::printerQueueName(std::string title) {
  // This must come before the single-space rule, which would turn " @ " into "_@_". For example,
  // "Quad 3880 @ Lab's Mac" becomes "Quad_3880___Lab_9s_Mac".
  replaceAll(title, " @ ", "___");
  replaceAll(title, " ", "_");
  replaceAll(title, "'", "_9");
  replaceAll(title, "\u2018", "_9");
  replaceAll(title, "\u2019", "_9");
  return title;
}

bool InkDescriptorInstaller::isQuadToneRIPInstalled() { return QuadToneRIPDriver::rootIsInstalled(); }

// The length is counted in bytes, and the ranges are plain ASCII whatever the locale, so an
// accented letter, a space or a trailing carriage return makes a name fail.
bool InkDescriptorInstaller::isReportableCurveName(const std::string& name) {
  if (name.empty() || name.size() > 39) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

InkDescriptorInstaller::Alert InkDescriptorInstaller::notInstalledAlert() {
  return {"QuadToneRIP has not been installed", downloadInformative, true, {"OK", "Cancel"}, true};
}

InkDescriptorInstaller::Alert InkDescriptorInstaller::noPrinterAlert() {
  return {"There is no QuadToneRIP printer to install curves for.", noPrinterText, true, {}, false};
}

// The driver is checked before the printers, so when both are missing the note speaks of the
// driver.
std::optional<std::string> InkDescriptorInstaller::unavailableNote() const {
  if (!isQuadToneRIPInstalled())
    return "QuadToneRIP is not installed: its folder " + QuadToneRIPDriver::rootFolder().string() +
           " is missing. Install Curves tells where to get it.";
  if (quadPrinterNames.empty()) return std::string("No QuadToneRIP printer. ") + noPrinterText;
  return std::nullopt;
}

InkDescriptorInstaller::Run InkDescriptorInstaller::runQuadinstall(const std::string& printer,
                                                                   std::chrono::milliseconds timeout) {
  std::string argument = printer;
  // quadinstall gets the name without "Quad": "Quad3880" is passed as "3880".
  replaceAll(argument, "Quad", "");
  platform::ProcessRequest request;
  request.executable = QuadToneRIPDriver::quadinstallPath();
  request.arguments = {argument};
  // Error messages join the standard output, the only text copied into the Run, so judge() can
  // search them too.
  request.mergeStderr = true;
  request.timeout = timeout;
  Run run;
  try {
    const auto result = platform::runProcess(request);
    run.started = true;
    run.timedOut = result.timedOut;
    run.status = result.exitStatus;
    run.output = result.standardOutput;
  } catch (const std::exception& error) {
    // `started` stays false here, which tells judge() that the output holds the exception's
    // message and not quadinstall's text.
    run.output = error.what();
  }
  return run;
}

// The checks run from the most basic failure to success, and most of them return at once. The
// later ones rely on the earlier: text is searched only after the run is known to have started and
// its output to be UTF-8.
InkDescriptorInstaller::Result InkDescriptorInstaller::judge(const std::string& printer, const Run& run) {
  Result result;
  if (!run.started) {
    result.alerts.push_back({"quadinstall could not be started for " + printer + ".", run.output, true, {}, false});
    return result;
  }
  if (!platform::isValidUTF8(run.output)) {
    result.alerts.push_back({"quadinstall's output for " + printer + " could not be read.",
                             "It is not UTF-8 text. Nothing is reported as installed.", true, {}, false});
    return result;
  }
  const std::string& output = run.output;
  // This alert does not end the judging, so a second alert from the checks below can follow it.
  if (output.find("Could not open temp ppd file: Operation not permitted") != std::string::npos)
    result.alerts.push_back({"Application needs permission to write to QuadToneRIP's folders to install curves.",
                             "quadinstall could not write its files under " + QuadToneRIPDriver::rootFolder().string() +
                                 ". Ask an administrator to let your account write there, or to install the curves.",
                             true, {}, false});
  if (output.find("ALERT! **** Printer Description File (PPD) not found") != std::string::npos) {
    result.alerts.push_back({"Printer Description File (PPD) has not been found for " + printer, downloadInformative,
                             true, {"OK", "Cancel"}, true});
    return result;
  }
  for (std::string line : platform::splitLinesLF(output)) {
    // Only lines with this marker name a curve: "    Curve Warm-1" leaves "Warm-1", which is then
    // sorted by isReportableCurveName().
    if (line.find("    Curve ") == std::string::npos) continue;
    replaceAll(line, "    Curve ", "");
    (isReportableCurveName(line) ? result.installed : result.rejected).push_back(line);
  }
  // A single rejected name ends the judging with this alert. Accepted names stay in
  // result.installed without an alert of their own.
  if (!result.rejected.empty()) {
    std::string names;
    for (const auto& name : result.rejected) names += (names.empty() ? "" : "\n") + name;
    result.alerts.push_back({"Did not install following curves for " + printer + ".",
                             names + "\n\nCurve names must be fewer than 40 characters, start with a letter, and only "
                                     "contain letters, numbers, underscores or dahses.\n",
                             true, {}, false});
    return result;
  }
  // Success only when quadinstall ended well and named what it installed.
  if (run.timedOut || run.status != 0 || result.installed.empty()) {
    // The last output lines come first, then the reason. A timeout takes precedence over the
    // status: a run that printed nothing and ended with status 1 gives just "quadinstall ended
    // with status 1."
    std::string detail = lastLines(output, 6);
    if (run.timedOut)
      detail += std::string(detail.empty() ? "" : "\n\n") + "quadinstall did not finish in time and was stopped.";
    else if (run.status != 0)
      detail += std::string(detail.empty() ? "" : "\n\n") + "quadinstall ended with status " + std::to_string(run.status) + ".";
    else if (detail.empty())
      detail = "quadinstall printed nothing.";
    result.alerts.push_back({"No curves were installed for " + printer + ".", detail, true, {}, false});
    return result;
  }
  std::string names;
  for (const auto& name : result.installed) names += name + "\n";
  result.alerts.push_back(
      {"Sucessfully installed the following curves for " + printer + ".", names, false, {}, false});
  return result;
}

}  // namespace app
