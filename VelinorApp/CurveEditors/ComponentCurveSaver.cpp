/*
 * Caps the components of a profile and writes them as separate .quad files, separate .vlnc files,
 * or one .vln with an encoded .quad beside it. save() brings the curves into range first, runs the
 * writer for the mode, and reports capped channels when that writer returns true. The capping
 * records are keyed by component index and shared with the owner by reference: capping replaces
 * them, the report clears them, and a cancelled or failed save leaves them for the next attempt.
 * In the two folder modes one failing component does not stop the others.
 */
#include "VelinorApp/CurveEditors/ComponentCurveSaver.hpp"

#include "VelinorApp/CurveFiles/VLNtoQuadEncoder.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace app {

namespace fs = std::filesystem;

namespace {

std::string join(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? separator : "") + lines[i];
  return text;
}

std::string problemTitle(QuadSaveProblem::Kind kind) {
  switch (kind) {
    case QuadSaveProblem::Kind::channelsMissing: return "Curve Is Missing Channels";
    case QuadSaveProblem::Kind::channelIncomplete: return "Curve Is Incomplete";
    case QuadSaveProblem::Kind::inkedChannelsDropped: return "Ink Channels Would Be Lost";
    case QuadSaveProblem::Kind::unknownInks: return "Unknown Ink Channels";
    case QuadSaveProblem::Kind::inksNotOnPrinter: return "Inks Not on This Printer";
    case QuadSaveProblem::Kind::noInkChannels: return "No Ink Channels";
  }
  // The fallback title for a kind that has no case above.
  return "Curve Is Missing Channels";
}

// The header depends on the number of inks, not on their names. The result holds either the text
// or the problem that prevents it, so callers test for QuadSaveProblem before taking the QuadText.
QuadTextResult quadText(const std::vector<std::string>& inkList, const std::vector<std::vector<double>>& curves) {
  QuadDataFile document;
  document.inkList = inkList;
  document.printerInfo = componentQuadHeaderLine(inkList.size());
  document.quadNotes = std::string();
  return document.makeQuadText(curves);
}

// Two components of one name would write one file; the later is refused.
std::string sameNameLine(const std::string& name, const std::string& file) {
  return name + ": another component of this name was already saved as \u201C" + file + "\u201D.";
}

}  // namespace

ComponentSaveMode componentSaveMode(int selectedIndex) {
  if (selectedIndex == 0) return ComponentSaveMode::individualQuadFiles;
  if (selectedIndex == 1) return ComponentSaveMode::individualComponentFiles;
  return ComponentSaveMode::combinedProfile;
}

ComponentCurveSaver::ComponentCurveSaver(VLN_Profile& profile, std::map<int, std::vector<CappedChannel>>& capped,
                                         CurveFilesServices services)
    : profile_(profile), cappedChannels_(capped), services_(services) {}

void ComponentCurveSaver::save(ComponentSaveMode mode, bool fiftyOneSteps) {
  // Capping comes before the panel opens and edits the profile in place, so the curves stay capped
  // even when the user then cancels.
  capAllComponents();
  bool written = false;
  switch (mode) {
    case ComponentSaveMode::individualQuadFiles: written = saveIndividualQuadFiles(); break;
    case ComponentSaveMode::individualComponentFiles: written = saveIndividualComponentFiles(); break;
    case ComponentSaveMode::combinedProfile: written = saveCombinedProfile(fiftyOneSteps); break;
  }
  if (written) reportCappedChannels();
}

void ComponentCurveSaver::capAllComponents() {
  for (std::size_t i = 0; i < profile_.inkComponents.size(); ++i) {
    auto& component = profile_.inkComponents[i];
    // A component already in range is skipped together with its record, so a record made earlier,
    // such as one for a boost, survives until the report.
    if (!component || !component->curveArray || !hasValuesOutOfRange(*component->curveArray)) continue;
    auto capped = capCurves(*component->curveArray, component->inkList.value_or(std::vector<std::string>{}), false);
    component->curveArray = std::move(capped.curves);
    // Curves can be changed without a record: negative values and NaN become 0, but just values
    // above 65535 are listed. An older record for this index no longer fits the curves then and is
    // removed.
    if (capped.capped.empty())
      cappedChannels_.erase(int(i));
    else
      cappedChannels_[int(i)] = std::move(capped.capped);
  }
}

std::optional<fs::path> ComponentCurveSaver::chooseSaveFolder() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::chooseFolder;
  request.prompt = "Choose Save Folder";
  request.canCreateDirectories = true;
  const auto response = services_.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return std::nullopt;
  return response.paths.front();
}

// Missing inks or curves are passed on as empty lists, and whatever makeQuadText answers for them
// is returned unchanged.
QuadTextResult ComponentCurveSaver::componentQuadText(const VLN_InkComponent& component) {
  return quadText(component.inkList.value_or(std::vector<std::string>{}),
                  component.curveArray.value_or(std::vector<std::vector<double>>{}));
}

std::string ComponentCurveSaver::componentJSON(const VLN_InkComponent& component) {
  VLNInkComponent codable;
  codable.inkList = component.inkList.value_or(std::vector<std::string>{});
  codable.quad = component.curveArray.value_or(std::vector<std::vector<double>>{});
  for (const auto& lab : component.labArray.value_or(std::vector<shared::CIELab>{})) codable.lab.push_back({lab.L, lab.a, lab.b});
  return codable.toJSON().dump(2);
}

void ComponentCurveSaver::showAlert(const std::string& message, const std::string& informative) {
  platform::AlertRequest request;
  request.messageText = message;
  request.informativeText = informative;
  request.style = platform::AlertStyle::warning;
  services_.alertPresenter().runModal(request);
}

// One alert covers the whole batch. The number of files written picks the title and the closing
// sentence, so callers must count a file after its write has succeeded.
void ComponentCurveSaver::showFailures(const std::vector<std::string>& lines, int saved) {
  if (lines.empty()) return;
  showAlert(saved > 0 ? "Some Components Were Not Saved" : "Components Not Saved",
            join(lines, "\n") + (saved > 0 ? "\n\nThe other components were saved." : "\n\nNothing was saved."));
}

bool ComponentCurveSaver::saveIndividualQuadFiles() {
  const auto folder = chooseSaveFolder();
  if (!folder) return false;
  std::vector<std::string> failures;
  std::set<std::string> written;
  int saved = 0;
  for (const auto& component : profile_.inkComponents) {
    if (!component) continue;
    const auto result = componentQuadText(*component);
    // The problem check comes before the file name is claimed, so a component that cannot be
    // encoded does not block a later one of the same name.
    if (const auto* problem = std::get_if<QuadSaveProblem>(&result)) {
      failures.push_back(component->name + ": " + QuadDataFile::inkChannelProblems(*problem));
      continue;
    }
    const std::string file = componentFileName(component->name, "quad");
    // insert gives false when this run has already claimed the name. The comparison uses the
    // finished file name, so components "A/B" and "A-B" collide, both being "A-B.quad". Files that
    // were in the folder before are not looked at.
    if (!written.insert(file).second) {
      failures.push_back(sameNameLine(component->name, file));
      continue;
    }
    try {
      platform::writeFileAtomically(*folder / file, std::get<QuadText>(result).text);
      ++saved;
    } catch (const platform::Error& error) {
      // Frees the name after a failed write, so a later component with the same name can still be
      // saved under it.
      written.erase(file);
      failures.push_back(component->name + ": " + error.what());
    }
  }
  showFailures(failures, saved);
  // With nothing written the folder is not opened, and the false result makes save() keep the
  // capping records.
  if (saved == 0) return false;
  services_.desktopServices().openPath(*folder);
  return true;
}

bool ComponentCurveSaver::saveIndividualComponentFiles() {
  const auto folder = chooseSaveFolder();
  if (!folder) return false;
  std::vector<std::string> failures;
  std::set<std::string> written;
  int saved = 0;
  for (const auto& component : profile_.inkComponents) {
    // Inks, Lab values and curves must all be present here, so the empty fallbacks in
    // componentJSON are not used on this path.
    if (!component || !component->inkList || !component->labArray || !component->curveArray) continue;
    const std::string file = componentFileName(component->name, "vlnc");
    if (!written.insert(file).second) {
      failures.push_back(sameNameLine(component->name, file));
      continue;
    }
    try {
      platform::writeFileAtomically(*folder / file, componentJSON(*component));
      ++saved;
    } catch (const std::exception& error) {
      written.erase(file);
      failures.push_back(component->name + ": " + error.what());
    }
  }
  showFailures(failures, saved);
  services_.desktopServices().openPath(*folder);
  return saved > 0;
}

bool ComponentCurveSaver::saveCombinedProfile(bool fiftyOneSteps) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.allowedTypes = {"vln"};
  request.canCreateDirectories = true;
  request.suggestedName = profile_.profileName.value_or("CustomCurve");
  const auto response = services_.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return false;
  fs::path vln = response.paths.front();
  // Just a name without an extension gets one: "Warm" becomes "Warm.vln", while an extension
  // already there is kept.
  if (vln.extension().empty()) vln += ".vln";

  // Both the JSON and the .quad text are built before the first write, so a profile that cannot be
  // encoded leaves no file behind.
  std::string json;
  try {
    json = profile_.asCodable().toJSON().dump(2);
  } catch (const std::exception&) {
    showAlert("Save Failed", "Could not encode the VLN profile.");
    return false;
  }
  const auto encoder = VLNtoQuadEncoder::encode(profile_, fiftyOneSteps, profile_.profileName.value_or("Velinor"));
  if (!encoder || !encoder->encodedQuad) {
    // Too many samples is the one cause the user can act on: say what fits.
    const auto why = VLNtoQuadEncoder::tooManySamples(profile_.inkComponents.size(),
                                                      fiftyOneSteps ? nSteps::n51 : nSteps::n21);
    showAlert("Save Failed", why ? *why + " Nothing was saved."
                                 : "Could not build the encoded quad from this profile. Nothing was saved.");
    return false;
  }
  // The channels of the combined quad are labelled by the first component's inks; the lists of the
  // other components are not consulted. Without a first component or its list, quadText gets an
  // empty list.
  std::vector<std::string> inkList;
  if (!profile_.inkComponents.empty() && profile_.inkComponents.front())
    inkList = profile_.inkComponents.front()->inkList.value_or(std::vector<std::string>{});
  const auto result = quadText(inkList, *encoder->encodedQuad);
  if (const auto* problem = std::get_if<QuadSaveProblem>(&result)) {
    showAlert(problemTitle(problem->kind),
              QuadDataFile::inkChannelProblems(*problem) + " Nothing was saved.\n\n" + QuadDataFile::fixAdvice(*problem));
    return false;
  }
  // The .vln goes first: if it fails, the function returns before the .quad is touched.
  try {
    platform::writeFileAtomically(vln, json);
  } catch (const platform::Error& error) {
    showAlert("Save Failed", error.what());
    return false;
  }
  // The companion takes the same folder and base name, so "Warm.vln" is paired with "Warm.quad".
  fs::path quad = vln;
  quad.replace_extension("quad");
  try {
    platform::writeFileAtomically(quad, std::get<QuadText>(result).text);
  } catch (const platform::Error& error) {
    // The .vln is already on disk at this point, so the failure is shown as a warning and still
    // counts as a save: the file is revealed and the capping report follows.
    showAlert("Encoded Quad Not Saved",
              "The .vln was saved, but " + quad.filename().string() + " could not be written: " + error.what());
  }
  services_.desktopServices().revealFile(vln);
  return true;
}

ComponentCurveSaver::Summary ComponentCurveSaver::cappingSummaryLines() const {
  Summary summary;
  // Component names are put in front once the profile has two or more entries, empty ones
  // included; with a single entry the ink name is enough.
  const bool prefix = profile_.inkComponents.size() >= 2;
  for (const auto& [index, channels] : cappedChannels_) {
    // The keys are positions in the component list, so a record whose position no longer exists is
    // passed over.
    if (index < 0 || std::size_t(index) >= profile_.inkComponents.size()) continue;
    const auto& component = profile_.inkComponents[std::size_t(index)];
    for (const auto& channel : channels) {
      summary.lines.push_back((prefix && component ? component->name + ": " : std::string()) +
                              describeCappedChannel(channel));
      summary.anyByBoost = summary.anyByBoost || channel.byBoost;
    }
  }
  return summary;
}

void ComponentCurveSaver::reportCappedChannels() {
  // The lines are built before the records are cleared. Clearing happens even when there are no
  // lines, so stale records do not turn up in a later report.
  const Summary summary = cappingSummaryLines();
  cappedChannels_.clear();
  if (summary.lines.empty()) return;
  VLNLog::shared().log(VLNLogLevel::defaultLevel, VLNLogCategory::exportCategory,
                       "Component Editor: saved with channels capped at 100%: " + join(summary.lines, " "));
  platform::AlertRequest request;
  request.messageText = "Some Steps Were Saved at 100%";
  request.informativeText =
      join(summary.lines, "\n") + (summary.anyByBoost ? "\n\nFor more headroom, lower Black Boost and save again." : "");
  request.style = platform::AlertStyle::informational;
  services_.alertPresenter().runModal(request);
}

}  // namespace app
