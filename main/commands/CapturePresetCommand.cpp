/*
 * Delivers the standing capture preset, either as a report for the plugin or as a preset file on
 * disk. Both paths start from the same preset; the plugin path returns before a folder is resolved
 * or a file written. A failed write becomes a CommandFailure that names the capture preset.
 */
#include "main/commands/CapturePresetCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/presets/StandingPresets.hpp"
#include "main/presets/XMPPresetWriter.hpp"

#include <ostream>

namespace tool {

int CapturePresetCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  const bool install = arguments.flag("install");
  const auto outFolder = arguments.option("out");
  if (CommandLine::answersHelp(arguments, 0, out, err)) return 0;
  const auto preset = StandingPresets::capturePreset();
  if (plugin) {
    // --install and --out have no effect here, because the settings travel in the report itself.
    return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                            {Key::report, "The pinned capture rendering is ready to apply."},
                                            {Key::presetName, preset.name},
                                            {Key::captureSettings, PinnedSettings::rawCaptureSettingsList()},
                                            {Key::processVersion, std::string(AdobeCameraRaw::defaultProcessVersion)}});
  }
  // Stands outside the try block, so an error in choosing the folder is not reported as a failed
  // write.
  const auto folder = PresetTarget::folder(install, outFolder, std::filesystem::current_path());
  std::filesystem::path written;
  try {
    written = XMPPresetWriter::write(preset, folder, false);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not write the capture preset: ") + CommandLine::describe(error));
  }
  out << "wrote " << written.string() << "\n\n";
  out << "Apply it to a virtual copy of the photographed target, then export a 16-bit\n";
  out << "TIFF for the measurement tool. The reference patches on the target absorb\n";
  out << "the light and the lens; this preset's job is only to keep Lightroom's\n";
  out << "rendering identical from capture to capture.\n";
  return 0;
}

}  // namespace tool
