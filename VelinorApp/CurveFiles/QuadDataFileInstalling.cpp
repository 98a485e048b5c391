// Saving .quad curves and installing them with QuadToneRIP's quadinstall.
#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveFiles/QuadToneRIPSettings.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/QueuePPDText.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <algorithm>
#include <system_error>

namespace app {

namespace {

// The four leading spaces and the trailing space are part of the match. The same text is used both
// to recognise a listing line and to strip it, so "    Curve Warm" becomes "Warm".
constexpr std::string_view kCurveLine = "    Curve ";
// Counted in characters by lastCharacters, not in bytes.
constexpr std::size_t kOutputTail = 600;
const char* const kNameRules =
    "Curve names must be fewer than 40 characters, start with a letter, and only contain letters, numbers, "
    "underscores or dashes.";
const char* const kNotInstalledInfo =
    "Please download and run the latest version of the QuadToneRIP istaller .pkg file.\n\nClick OK to go to the "
    "QuadToneRIP Downloads page and then download and run the .pkg file";

// The search resumes at the cut, so text that joins up across a cut is not matched again: removing
// "Quad" from "QuQuadad" leaves "Quad". The text to remove must not be empty, because find would
// then match at the same place forever.
std::string removingAll(std::string text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

bool contains(const std::string& text, std::string_view what) { return text.find(what) != std::string::npos; }
bool startsWith(const std::string& text, std::string_view what) { return text.compare(0, what.size(), what) == 0; }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// When answer is given it receives the index of the chosen button, counted in the order of the
// buttons list.
void showAlert(const CurveFilesServices& services, platform::AlertStyle style, std::string message, std::string info,
               std::vector<std::string> buttons = {"OK"}, std::size_t* answer = nullptr) {
  platform::AlertRequest request;
  request.messageText = std::move(message);
  request.informativeText = std::move(info);
  request.style = style;
  request.buttons = std::move(buttons);
  const auto response = services.alertPresenter().runModal(request);
  if (answer) *answer = response.buttonIndex;
}

// The download-page question; "OK" opens the page.
void offerDownload(const CurveFilesServices& services, const std::string& message) {
  // Starts on "Cancel"; only index 0, "OK", opens the page.
  std::size_t answer = 1;
  showAlert(services, platform::AlertStyle::warning, message, kNotInstalledInfo, {"OK", "Cancel"}, &answer);
  if (answer == 0) services.desktopServices().openURL(QuadToneRIPSettings::downloadPage());
}

// A folder name that names one entry of its parent.
bool isPlainComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Not UTF-8: every byte its own character.
std::string decodeInstallerOutput(const std::string& bytes) {
  if (platform::isValidUTF8(bytes)) return bytes;
  return platform::decodeLatin1(platform::asBytes(bytes));
}

// Cuts by code points so that a multi-byte character is never split at the start of the tail. With
// 601 characters and a count of 600, only the first is dropped.
std::string lastCharacters(const std::string& text, std::size_t count) {
  const std::u32string points = platform::codePoints(text);
  if (points.size() <= count) return text;
  return platform::fromCodePoints(std::u32string_view(points).substr(points.size() - count));
}

// An installer that printed nothing has no output to end with.
std::string notListedText(const std::string& output) {
  if (platform::trimWhitespaceAndNewlines(output).empty())
    return "The installer did not list the curve, and it printed nothing.";
  return "The installer did not list the curve. Its output ends with:\n" + lastCharacters(output, kOutputTail);
}

struct InstallerRun {
  // Holds the decoded installer output, or the error's own message if the run threw, so alerts can
  // quote it either way.
  std::string output;
  bool finished = false;  // started and ended by itself
};

// Turns a timeout or a platform::Error into a run with finished left false. A non-zero exit status
// is only logged and still counts as finished, because installCurve judges the result from the
// printed text.
InstallerRun runInstaller(const std::string& model, const CurveFilesServices& services) {
  platform::ProcessRequest request;
  request.executable = QuadToneRIPSettings::installer();
  request.arguments = {model};
  // Error lines have to land in the same text as the curve list, since installOutcome searches
  // only one output.
  request.mergeStderr = true;
  request.timeout = services.installerTimeout;
  InstallerRun run;
  try {
    const auto result = platform::runProcess(request);
    run.output = decodeInstallerOutput(result.standardOutput);
    run.finished = !result.timedOut;
    if (result.timedOut)
      curveFilesLog().error("[QuadDataFile] quadinstall " + model + " was stopped after " +
                            std::to_string(services.installerTimeout.count()) + " ms");
    else if (result.exitStatus != 0)
      curveFilesLog().notice("[QuadDataFile] quadinstall " + model + " exited with status " +
                             std::to_string(result.exitStatus));
  } catch (const platform::Error& error) {
    run.output = error.what();
    curveFilesLog().error("[QuadDataFile] could not run quadinstall: " + std::string(error.what()));
  }
  return run;
}

}  // namespace

// Accepts 1 to 39 bytes of plain ASCII: "K7-Warm_2" passes, "7K" fails on its first character, and
// an accented letter fails because its bytes are outside the listed ranges. Dots are refused too,
// so callers must strip the extension first.
bool QuadDataFile::isValidCurveName(const std::string& name) {
  if (name.empty() || name.size() >= 40) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

bool QuadDataFile::isQuadToneRIPInstalled() {
  // The error_code overload makes a missing or unreadable folder answer false instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(QuadToneRIPSettings::root(), error);
}

// A mismatch line belongs to the curve named on the line directly above it. For "    Curve A"
// followed by "Inks mismatch: K,C", the mismatch entry is "Inks mismatch in A\nK,C\n" and A is
// left out of listed.
QuadDataFile::InstallerReport QuadDataFile::installerReport(const std::vector<std::string>& lines) {
  InstallerReport report;
  std::vector<std::string> mismatched;
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The i > 0 check protects the look back at lines[i - 1]; a mismatch on the very first line
    // has no curve to belong to.
    if (i > 0 && contains(lines[i], "Inks mismatch:")) {
      const std::string name = removingAll(lines[i - 1], kCurveLine);
      mismatched.push_back(name);
      report.mismatches.push_back("Inks mismatch in " + name + "\n" + removingAll(lines[i], "Inks mismatch: ") + "\n");
    } else if (contains(lines[i], kCurveLine)) {
      listed.push_back(removingAll(lines[i], kCurveLine));
    }
  }
  // Needs its own pass: a curve is put in listed before the following line shows that its inks
  // mismatch.
  for (const auto& name : listed)
    if (std::find(mismatched.begin(), mismatched.end(), name) == mismatched.end()) report.listed.push_back(name);
  return report;
}

// Reads the fate of one curve from the whole output, taking the first rule that fits: a stopped
// run, a curve that is not listed, an ink mismatch, a complaint on the next line, then installed.
// The curve's listing line alone is not proof of success, because skipped curves are listed as
// well.
QuadDataFile::CurveInstallOutcome QuadDataFile::installOutcome(const std::string& curve, const std::string& output) {
  using Kind = CurveInstallOutcome::Kind;
  const auto lines = platform::splitLinesLF(output);
  // This message settles the outcome for whichever curve is asked about, so it is looked for
  // before any curve line.
  for (const auto& line : lines)
    if (contains(line, "Could not find valid inks")) return {Kind::stopped, platform::trimCharacters(line, " \t")};
  const std::string curveLine = std::string(kCurveLine) + curve;
  // Compares the whole line, so asking for "Warm" does not find "    Curve Warm2".
  const auto first = std::find(lines.begin(), lines.end(), curveLine);
  if (first == lines.end()) return {Kind::notListed, ""};
  const auto report = installerReport(lines);
  // The newline after the name closes the prefix; without it "Warm" would also match the mismatch
  // of "Warm-2".
  for (const auto& mismatch : report.mismatches)
    if (startsWith(mismatch, "Inks mismatch in " + curve + "\n"))
      return {Kind::skipped, platform::trimWhitespaceAndNewlines(mismatch)};
  // Only the line right after the curve's first listing is taken as its complaint. The end check
  // comes first because the curve may be on the last line.
  if (first + 1 != lines.end() && (startsWith(*(first + 1), "Illegal") || startsWith(*(first + 1), "Couldn't")))
    return {Kind::skipped, *(first + 1)};
  if (std::find(report.listed.begin(), report.listed.end(), curve) != report.listed.end()) return {Kind::installed, ""};
  return {Kind::notListed, ""};
}

bool QuadDataFile::installCurve(const std::string& printer, const std::optional<std::string>& curveName,
                                const CurveFilesServices& services) {
  using Kind = CurveInstallOutcome::Kind;
  using platform::AlertStyle;
  const std::string name = curveName.value_or("");
  if (!isQuadToneRIPInstalled()) {
    offerDownload(services, "QuadToneRIP has not been installed");
    return false;
  }
  // The installer takes the model without the prefix: "Quad3880" gives "3880". A folder named just
  // "Quad" gives an empty model, which the check below refuses.
  const std::string model = removingAll(printer, "Quad");
  const std::string refused = "QuadToneRIP did not install “" + name + "” for " + printer;
  if (!isPlainComponent(printer) || !isPlainComponent(model)) {
    // Never hand the installer a path: the folder name must be one entry.
    showAlert(services, AlertStyle::warning, refused,
              "The installer did not list the curve. Its output ends with:\n“" + printer +
                  "” is not the name of a printer folder, so the installer was not run.");
    return false;
  }
  const InstallerRun run = runInstaller(model, services);
  // The installer lists the folder's curves in the printer's PPD: whoever
  // reads PPDs (the print-time curve check) reads it again.
  PPDFilterProbe::postQueuesChanged();
  const std::string& output = run.output;
  // Output from a stopped run may already list the curve, so it is quoted in the alert but never
  // interpreted as a result.
  if (!run.finished) {
    showAlert(services, AlertStyle::warning, refused,
              notListedText(output));
    return false;
  }
  // Permission trouble and a missing PPD concern the whole printer, so they are handled before any
  // curve's outcome is worked out.
  if (contains(output, "Operation not permitted")) {
    const auto profiles = QuadToneRIPSettings::profilesFolder();
    showAlert(services, AlertStyle::warning, "Please install curves manually",
              "Run the " + model + ".command file using the tranditional method from the " + profiles.string() + "/" +
                  model + " folderl");
    services.desktopServices().openPath(profiles / model);
    return false;
  }
  if (contains(output, "ALERT! **** Printer Description File (PPD) not found")) {
    offerDownload(services, "Printer Description File (PPD) has not been found for " + printer);
    return false;
  }

  // Gathers the other listed curves that did not end up installed. Each one is judged against the
  // full output, and a name listed twice is added twice. The text built from this list appears
  // only in the success alert.
  std::vector<std::string> others;
  for (const auto& line : platform::splitLinesLF(output)) {
    if (!contains(line, kCurveLine)) continue;
    const std::string listed = removingAll(line, kCurveLine);
    if (listed != name && installOutcome(listed, output).kind != Kind::installed) others.push_back(listed);
  }
  const std::string otherText =
      others.empty() ? "" : "\n\nQuadToneRIP skipped these other curves in the folder:\n" + joined(others, "\n");

  const auto outcome = installOutcome(name, output);
  // Each case shows its own alert and returns, so the final return is reached only by a value
  // outside the enum.
  switch (outcome.kind) {
    case Kind::stopped:
      showAlert(services, AlertStyle::warning, "QuadToneRIP did not install any curves for " + printer,
                outcome.reason + "\n\nA .quad file in " + QuadToneRIPSettings::curvesFolder().string() + "/" + printer +
                    " has a first line QuadToneRIP can't read. Move that file out of the folder, then save again.");
      return false;
    case Kind::notListed:
      showAlert(services, AlertStyle::warning, refused,
                notListedText(output));
      return false;
    case Kind::installed:
      showAlert(services, AlertStyle::informational, "Installed “" + name + "” for " + printer,
                "It is now in the QuadToneRIP curve list for this printer." + otherText);
      return true;
    case Kind::skipped: {
      std::string info = outcome.reason;
      // The advice is chosen from the reason's wording, which comes from installerReport or
      // straight from the installer. A line starting with "Couldn't" matches neither test and is
      // shown as it is. Changing the "Inks mismatch" wording there would lose the advice here.
      if (contains(outcome.reason, "Inks mismatch"))
        info += "\n\nThe curve's inks don't match this printer's, so it can't print with them. Save the curve into "
                "the Quad folder of the printer it was made for.";
      else if (startsWith(outcome.reason, "Illegal curve name"))
        info += std::string("\n\n") + kNameRules;
      showAlert(services, AlertStyle::warning, refused, info);
      return false;
    }
  }
  return false;
}

// Asks for a file, writes quadText to it as given, and installs it when autoInstall is set and the
// file went into a printer's folder. A refused name or a failed write ends the call before
// anything is installed or reported as saved.
void QuadDataFile::presentSavePanel(const std::string& quadText, const std::optional<std::string>& suggestedName,
                                    const CurveFilesServices& services) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.canCreateDirectories = true;
  request.allowedTypes = {"quad"};
  request.suggestedName = suggestedName.value_or("curve_name");
  request.message = "Name must be < 40 characters, Use only letters, numbers, underscores or dashes.";
  std::error_code error;
  // The panel opens in the curves folder only if it exists; otherwise startFolder keeps its
  // default.
  if (autoInstall && std::filesystem::is_directory(QuadToneRIPSettings::curvesFolder(), error))
    request.startFolder = QuadToneRIPSettings::curvesFolder();
  const auto response = services.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  const std::filesystem::path file = response.paths.front();
  // "warm.quad" gives "warm". Any other dot stays in the name, so "warm.v2.quad" is refused by the
  // check that follows.
  const std::string curveName = removingAll(file.filename().string(), ".quad");
  if (!isValidCurveName(curveName)) {
    showAlert(services, platform::AlertStyle::critical, "Error Saving Quad File",
              "\n\nCurve names must be fewer than 40 characters, start with a letter, and only contain letters, "
              "numbers, underscores or dahses.\n\nPress the Save button again and enter a valid file name");
    return;
  }
  try {
    platform::writeFileAtomically(file, quadText);
  } catch (const platform::FileError& failure) {
    showAlert(services, platform::AlertStyle::critical, "Error Saving Quad File", failure.what());
    return;
  }
  // Installing needs the layout quadtone/printer/file. "/a/quadtone/Quad3880/warm.quad" splits
  // into five components, the root slash being the first, and the third from the end is
  // "quadtone". The size test also keeps the index from running below zero.
  const std::vector<std::filesystem::path> components(file.begin(), file.end());
  if (autoInstall && components.size() >= 5 && components[components.size() - 3] == "quadtone") {
    // The printer is taken from the name of the folder that holds the file.
    if (installCurve(file.parent_path().filename().string(), curveName, services))
      services.notificationCenter().post("com.Ferrowind.didInstallQuadCurve", std::any(curveName));
  } else if (autoInstall) {
    // Asked to install: a curve that was only saved must not pass for installed.
    const auto curves = QuadToneRIPSettings::curvesFolder();
    std::error_code missing;
    const std::string why =
        std::filesystem::is_directory(curves, missing)
            ? "only a curve saved into a printer's folder in " + curves.string() + " is installed."
            : "this computer has no QuadToneRIP curves folder (" + curves.string() +
                  "). Install QuadToneRIP, then save the curve into its printer's folder there.";
    showAlert(services, platform::AlertStyle::informational, "Curve Saved, Not Installed",
              file.filename().string() + " was saved in " + file.parent_path().string() +
                  ", but not installed into QuadToneRIP: " + why);
  }
  // Runs even if the install failed or was not tried, because the file itself has been written by
  // now.
  if (onQuadSaved) onQuadSaved(file);
  services.desktopServices().revealFile(file);
}

// Returns the path only when the curve was both written and installed. If the install fails the
// result is empty, yet the written file stays in the folder. The folder's last component is used
// as the printer name, so a path ending in a slash would give an empty name that installCurve
// refuses.
std::optional<std::filesystem::path> QuadDataFile::save(const QuadCurves& curves, const std::string& curveName,
                                                        const std::filesystem::path& folder,
                                                        const CurveFilesServices& services) {
  // The one failure here that shows no alert.
  if (inkList.empty()) return std::nullopt;
  if (!isValidCurveName(curveName)) {
    showAlert(services, platform::AlertStyle::critical, "Invalid Curve Name",
              "Curve names must be fewer than 40 characters, start with a letter, and contain only letters, numbers, "
              "underscores or dashes.");
    return std::nullopt;
  }
  // The text is built in full before the disk is touched, so a channel problem leaves an existing
  // file as it was.
  const auto result = makeQuadText(curves);
  if (const auto* problem = std::get_if<QuadSaveProblem>(&result)) {
    showSaveProblem(*problem, services.alerts);
    return std::nullopt;
  }
  const std::filesystem::path file = folder / (curveName + ".quad");
  try {
    platform::writeFileAtomically(file, std::get<QuadText>(result).text);
  } catch (const platform::FileError& failure) {
    showAlert(services, platform::AlertStyle::critical, "Could Not Write Curve",
              std::string(failure.what()) +
                  "\n\nIf this is a permissions error, check that you may write to this folder, or save the curve "
                  "manually into:\n" +
                  folder.string());
    return std::nullopt;
  }
  if (!installCurve(folder.filename().string(), curveName, services)) return std::nullopt;
  services.notificationCenter().post("com.Ferrowind.didInstallQuadCurve", std::any(curveName));
  return file;
}

// The first "*%Inks" line decides: if its list is malformed the result is empty and later lines
// are not tried. Four set names are expanded to their inks, so "*%Inks CMYK" gives K, C, M, Y,
// while other values are split at commas.
std::optional<std::vector<std::string>> QuadDataFile::inkListFromPPD(const std::string& text) {
  for (const auto& line : platform::splitLines(text)) {
    if (line.empty() || !startsWith(line, "*%Inks")) continue;
    // Six is the length of "*%Inks".
    std::string value = platform::trimCharacters(line.substr(6), " \t");
    if (value == "PhotoCMYK8")
      value = "MK,C,M,Y,R,B,PK,GL";
    else if (value == "PhotoCMYK7")
      value = "K,C,M,Y,LC,LM,LK";
    else if (value == "PhotoCMYK")
      value = "K,C,M,Y,LC,LM";
    else if (value == "CMYK")
      value = "K,C,M,Y";
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma = value.find(','); comma != std::string::npos; comma = value.find(',', start)) {
      parts.push_back(value.substr(start, comma - start));
      start = comma + 1;
    }
    // The loop stops at the last comma, so the remainder is added here. A value without commas
    // yields one part and fails the count check.
    parts.push_back(value.substr(start));
    if (parts.size() < 4 || parts.size() > 10) return std::nullopt;
    // Parts are not trimmed: "K, C,M,Y" is refused for its space and "K,,M,Y" for its empty part.
    for (const auto& part : parts) {
      if (part.empty()) return std::nullopt;
      for (char32_t c : platform::codePoints(part))
        if (platform::isWhitespace(c) || platform::isNewline(c)) return std::nullopt;
    }
    return parts;
  }
  return std::nullopt;
}

// Every failure, from a bad queue name to a PPD without a usable ink line, gives the same empty
// result, so callers cannot tell the causes apart.
std::optional<std::vector<std::string>> QuadDataFile::readPrinterPPD(const std::string& queue) {
  // Stricter than isPlainComponent alone: two dots anywhere in the name refuse it, as in "a..b".
  if (!isPlainComponent(queue) || contains(queue, "..")) return std::nullopt;
  try {
    // Through the print layer: the PPD file itself is for root and lp only.
    const auto ppd = platform::ppdForQueue(queue);
    if (!ppd) return std::nullopt;
    const auto text = QueuePPDText::textBytes(ppd->bytes, platform::maximumPPDBytes);
    if (!text) return std::nullopt;
    return inkListFromPPD(platform::decodeLatin1(*text));
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

// Order counts, and the allowance goes one way only. A printer with K,C,M,Y,OR,GR accepts a
// K,C,M,Y curve, but a K,C,M,Y printer does not accept a curve listing OR and GR. fitChannels
// applies the same rule and must stay in step.
bool QuadDataFile::matchesPrinterInks(const std::vector<std::string>& printerInks,
                                      const std::vector<std::string>& curveInks) {
  if (printerInks == curveInks) return true;
  auto withOrGr = curveInks;
  withOrGr.insert(withOrGr.end(), {"OR", "GR"});
  return printerInks == withOrGr;
}

}  // namespace app
