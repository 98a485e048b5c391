/*
 * Turns the Lab ramps of one process file into a single soft-proof preset and tells the user how
 * to apply it. makeProof does the work in the order read, check, build, write, so a bad file stops
 * it before a preset exists. run parses the options, calls it and words the answer as key and
 * value pairs for the plugin or as prose for a terminal.
 */
#include "main/commands/ProofCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/commands/ProcessFileInput.hpp"
#include "main/presets/SoftProofPreset.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Numbers.hpp"

#include <ostream>

namespace tool {
namespace {

struct ProofAnswer {
  std::filesystem::path written;
  SoftProofPreset::Result result;
  // Decides whether the answer, in either form, adds the note that the proof is in neutral gray.
  bool hasMeasurements;
};

ProofAnswer makeProof(Arguments& arguments, bool install, const std::optional<std::string>& out,
                      const std::optional<std::string>& name) {
  const auto path = arguments.positional(0);
  if (!path) throw CommandFailure("which .sdn process file should be proofed?");
  const auto file = ProcessFileInput::read(*path, " is not a process file this version understands");
  ProcessFileInput::requireLabRamps(file, *path);
  const std::filesystem::path sdn(*path);
  // From here on an absent ramp and an empty one look the same: build gets an empty list either
  // way.
  const auto measured = file.smoothedMeasurements.value_or(std::vector<shared::CIELab>{});
  const auto target = file.targetCIELab.value_or(std::vector<shared::CIELab>{});
  // The suffix belongs to the fallback names. A --name is used as typed, while paper.sdn without a
  // process name of its own gives "paper — soft proof".
  const std::string presetName =
      name ? *name : (file.processName ? *file.processName : sdn.stem().string()) + " — soft proof";
  const std::string summary = "Soft proof of " + sdn.filename().string() + ". Shows the print: real paper " +
                              "white, real maximum black, real ink color. Adjust under it, then apply the " +
                              "process correction preset to switch to printing — the two replace each " +
                              "other completely, so nothing from the proof reaches the negative.";
  auto result = SoftProofPreset::build(presetName, measured, target, summary);
  // Without --install and --out the preset lands beside the process file.
  const auto folder = PresetTarget::fullFolder(install, out, ProcessFileInput::folderOf(*path));
  auto written = XMPPresetWriter::write(result.preset, folder, false);
  return ProofAnswer{written, std::move(result), !measured.empty()};
}

}  // namespace

int ProofCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  const bool install = arguments.flag("install");
  // An option without its value is a usage error on standard error, --plugin or not.
  const auto outFolder = arguments.option("out");
  const auto name = arguments.option("name");
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;
  // Optional because it is filled inside the try and read after it; past the catch it holds a
  // value.
  std::optional<ProofAnswer> answer;
  try {
    answer.emplace(makeProof(arguments, install, outFolder, name));
  } catch (const std::exception& error) {
    // failFor gets the plugin flag and both streams, so one catch serves both kinds of caller, and
    // its result becomes the exit status.
    return CommandLine::failFor(plugin, CommandLine::describe(error), out, err);
  }
  const auto& result = answer->result;
  if (plugin) {
    std::string report = result.report();
    if (!answer->hasMeasurements) {
      report += "\nThis file carries no measurements, so the proof shows the target tones in neutral gray — real "
                "once a measured chart exists.";
    }
    report += "\nRestart Lightroom to see the preset, then apply it to a virtual copy of the master positive.";
    return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                            {Key::presetPath, answer->written.string()},
                                            {Key::presetName, result.preset.name},
                                            {Key::fitInEightBitSteps, platform::formatC("%.2f", result.worstFit())},
                                            {Key::report, report}});
  }
  out << "wrote " << answer->written.string() << "\n\n";
  out << "  " << result.report() << "\n";
  if (!answer->hasMeasurements) {
    out << "\n  This file carries no measurements, so the proof shows the target tones in\n";
    out << "  neutral gray. It becomes a real ink proof once a measured chart exists.\n";
  }
  out << "\n";
  out << "Apply it to a VIRTUAL COPY of the master positive. The preset converts the\n";
  out << "copy to black and white and recolors it with the measured process — real\n";
  out << "paper white, real maximum black, real ink color — so the copy shows the\n";
  out << "print rather than the file. The master, and the negative copy that gets\n";
  out << "printed, stay exactly as they are.\n";
  // The restart matters for an installed preset, since Lightroom does not pick up files dropped
  // into its presets folder while it is running.
  if (install) out << "\nRestart Lightroom to see it.\n";
  return 0;
}

}  // namespace tool
