/*
 * Writes the ready-made preset for an uncorrected negative and tells where it went. No ledger or
 * measurement is involved: StandingPresets supplies the preset, PresetTarget picks the folder, and
 * the path the writer returns goes into the plug-in's fields or the prose.
 */
#include "main/commands/NegativePresetCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/presets/StandingPresets.hpp"
#include "main/presets/XMPPresetWriter.hpp"

#include <ostream>

namespace tool {

int NegativePresetCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  const bool install = arguments.flag("install");
  const auto outFolder = arguments.option("out");
  // Comes before the folder is created, so asking for help leaves nothing on disk.
  if (CommandLine::answersHelp(arguments, 0, out, err)) return 0;
  const auto preset = StandingPresets::uncorrectedNegativePreset();
  // --install wins over --out; with neither, the preset lands in the directory the command was
  // started from.
  const auto folder = PresetTarget::fullFolder(install, outFolder, std::filesystem::current_path());
  std::error_code ignored;  // the write reports a folder it cannot use
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path written;
  try {
    written = XMPPresetWriter::write(preset, folder, false);
  } catch (const std::exception& error) {
    // Returned through failFor, which is told whether the plug-in asked, and not thrown out of run
    // as the measure command does.
    return CommandLine::failFor(plugin, "could not write the negative preset: " + CommandLine::describe(error), out,
                                err);
  }
  if (plugin) {
    return CommandLine::emitForPlugin(
        out, {{Key::status, "ok"},
              {Key::presetPath, written.string()},
              {Key::presetName, preset.name},
              {Key::report, "\"" + preset.name + "\" is ready — a straight inversion, no correction curve. " +
                                std::string(StandingPresets::flipIsManualShort)}});
  }
  out << "wrote " << written.string() << "\n\n";
  out << "A straight inversion, no correction curve — the uncorrected negative of any\n";
  out << "photograph, whatever the process.\n\n";
  out << StandingPresets::flipIsManual << "\n";
  return 0;
}

}  // namespace tool
