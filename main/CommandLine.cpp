#include "main/CommandLine.hpp"

#include <ctime>
#include <exception>
#include <ostream>

#include "main/ComplaintCounter.hpp"
#include "main/commands/Command.hpp"
#include "main/presets/AdobeCameraRaw.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"
#include "platform/core/Text.hpp"

namespace tool {
namespace {

std::string& invocationPathStorage() {
  static std::string path;
  return path;
}

constexpr std::string_view usageBeforeLimit =
    "sorvane-lr — Lightroom closed-loop linearization helper\n"
    "\n"
    "  sorvane-lr preset <file.sdn> [options]\n"
    "      Turn a saved process file into a Lightroom develop preset.\n"
    "      --out <folder>     where to write it (default: beside the .sdn)\n"
    "      --name <name>      preset name shown in Lightroom (default: from the file)\n"
    "      --group <group>    preset group in the panel (default: Sorvane)\n"
    "      --points <n>       control-point limit (default: ";

constexpr std::string_view usageAfterLimit =
    ")\n"
    "      --install          write into Lightroom's user presets folder instead\n"
    "      --condition <code> record the curve against a condition in the ledger\n"
    "\n"
    "  sorvane-lr probe <folder>\n"
    "      Write everything the Phase 0 curve experiment needs: the probe presets,\n"
    "      a stepped ramp to apply them to, and instructions.\n"
    "\n"
    "  sorvane-lr read-ramp <rendered.tif> [--out values.txt] [--bands 256]\n"
    "      Read the values back out of a rendered probe ramp, so the export can go\n"
    "      straight into `identify` without anybody picking pixels by hand.\n"
    "\n"
    "  sorvane-lr identify <probe-name> <rendered.txt>\n"
    "      Score the interpolation models against a real Lightroom render.\n"
    "      <rendered.txt> holds one number per line: the value that came back for\n"
    "      each of the 256 input levels, in 0-255 or 0-65535.\n"
    "\n"
    "  sorvane-lr chart <condition-code> [options]\n"
    "      Write a calibration chart for a condition: the sheet, its patch map, the\n"
    "      develop preset to print it through, and instructions.\n"
    "      --out <folder>     where to write them (default: the current folder)\n"
    "      --verify           the small verification wedge instead\n"
    "      --cell-pixels <n>  size of one cell (default 50)\n"
    "      --dpi <n>          resolution written into the file (default 180)\n"
    "\n"
    "  sorvane-lr measure <chart-export> <measurement-file> [options]\n"
    "      Solve the next correction from a measured sheet.\n"
    "      --aim lightness|density   what the print should do (default lightness)\n"
    "      --out <folder>            where to write the new preset\n"
    "      --install                 write it into Lightroom's presets folder\n"
    "      --points <n>              control-point limit\n"
    "\n"
    "  sorvane-lr import <file.sdn> [options]\n"
    "      The plugin's conversion: one SorvaneDN process file in, three presets\n"
    "      out — the print correction (inversion composed in for a negative\n"
    "      process), its matching soft proof, and the standing uncorrected\n"
    "      negative, which rides along so the plain inversion is always there.\n"
    "      --install        write into Lightroom's presets folder\n"
    "      --out <folder>   write somewhere else instead\n"
    "      --name <base>    base name for the preset pair (default: the process\n"
    "                       name, minus any measurement-file suffix)\n"
    "      --inspect        read and convert but WRITE NOTHING — report what would\n"
    "                       be installed. The import dialog's first pass.\n"
    "\n"
    "  sorvane-lr negative-preset [--install] [--out <folder>]\n"
    "      Install the uncorrected negative: a straight inversion with no\n"
    "      correction curve, tied to no process file. Flip is separate and manual\n"
    "      (Photo > Flip Horizontal) — Lightroom keeps flip outside develop\n"
    "      settings, so no preset can flip a photo.\n"
    "\n"
    "  sorvane-lr capture-preset [--install]\n"
    "      Install the pinned raw rendering for photographed step-wedge targets.\n"
    "\n"
    "  sorvane-lr proof <file.sdn> [--install] [--out <folder>] [--name <name>]\n"
    "      Turn a process file's measured ramps into a soft-proof preset: black and\n"
    "      white conversion plus three channel curves that recolor the image with\n"
    "      the process's real paper white, maximum black and ink color — the same\n"
    "      blend SorvaneDN shows, as a preset.\n"
    "\n"
    "  sorvane-lr verify <chart-export> <measurement-file>\n"
    "      Score a measured verification wedge PASS / WARN / FAIL against the\n"
    "      tolerances for its process. Exits non-zero for anything but a pass.\n"
    "\n"
    "  sorvane-lr preflight\n"
    "      Report whether the helper, the ledger and Lightroom's preset folder are\n"
    "      all where they should be. Used by the plugin before it offers anything.\n"
    "\n"
    "  sorvane-lr condition --name <name> [settings]\n"
    "      Record a print condition and report its code.\n"
    "      Lightroom side:  --lightroom --process-version --template --resolution\n"
    "                       --bit-depth --color-management --driver-preset\n"
    "      Physical side:   --printer --ink --film --process --paper --chemistry\n"
    "                       --exposure-source --exposure-time\n"
    "      --negative       the process prints from a film negative; the first\n"
    "                       chart's tone curve is then the pure inversion\n"
    "\n"
    "  sorvane-lr history [<code>]\n"
    "      With no code, list the conditions on record. With one, show the curve\n"
    "      history for that condition.\n"
    "\n"
    "  Any command that touches the ledger takes --ledger <path> to use a database\n"
    "  other than the default. Adding --plugin to any command emits one key=value\n"
    "  pair per line instead of prose — the format the Lightroom plugin reads.";

int runCommand(Command& command, std::vector<std::string> arguments, std::ostream& out,
               std::ostream& err) {
  try {
    return command.run(std::move(arguments), out, err);
  } catch (const std::bad_alloc&) {
    return CommandLine::fail(err, "out of memory");
  } catch (const std::exception& error) {
    return CommandLine::fail(err, CommandLine::describe(error));
  }
}

}  // namespace

const std::string& CommandLine::usage() {
  static const std::string text = std::string(usageBeforeLimit) +
                                  std::to_string(AdobeCameraRaw::maxControlPoints) +
                                  std::string(usageAfterLimit);
  return text;
}

int CommandLine::run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  if (words.empty()) {
    out << usage() << '\n';
    return 2;
  }
  const std::string& word = words.front();
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  if (auto command = makeCommand(word)) {
    // In-process runs (tests) count reader complaints as the program does.
    ComplaintCounter::install();
    int status = runCommand(*command, std::move(arguments), out, err);
    out.flush();
    err.flush();
    return status;
  }
  out << usage() << '\n';
  return (word == "-h" || word == "--help" || word == "help") ? 0 : 2;
}

void CommandLine::setInvocationPath(std::string path) { invocationPathStorage() = std::move(path); }

const std::string& CommandLine::invocationPath() { return invocationPathStorage(); }

int CommandLine::fail(std::ostream& err, std::string_view message) {
  err << "error: " << message << '\n';
  err.flush();
  return 1;
}

int CommandLine::emitForPlugin(std::ostream& out, const PluginReport::Report& report) {
  out << PluginReport::encode(report) << '\n';
  out.flush();
  return 0;
}

int CommandLine::failFor(bool plugin, std::string_view message, std::ostream& out,
                         std::ostream& err) {
  if (!plugin) return fail(err, message);
  out << PluginReport::failure(message) << '\n';
  out.flush();
  return 0;
}

void CommandLine::say(std::ostream& out, std::string_view text) { out << text << '\n'; }

std::string CommandLine::today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return platform::formatC("%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::vector<std::string> CommandLine::wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t currentLength = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    const std::size_t length = platform::graphemeCount(word);
    if (current.empty()) {
      current = word;
      currentLength = length;
    } else if (currentLength + 1 + length > width) {
      lines.push_back(current);
      current = word;
      currentLength = length;
    } else {
      current += ' ';
      current += word;
      currentLength += 1 + length;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

std::vector<std::filesystem::path> CommandLine::sRGBProfileCandidates() {
  const platform::DriverRoots roots = platform::DriverRoots::current();
  return {roots.systemColorProfiles / "sRGB.icc", roots.systemColorProfiles / "colord" / "sRGB.icc",
          roots.localColorProfiles / "sRGB.icc", roots.localColorProfiles / "colord" / "sRGB.icc"};
}

std::optional<CommandLine::ICCProfile> CommandLine::embeddableSRGBProfile() {
  for (const auto& path : sRGBProfileCandidates()) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = platform::readFile(path);
    } catch (const std::exception&) {
      continue;
    }
    // Only a file carrying the ICC signature goes into an image.
    if (bytes.size() < 128 || bytes[36] != 'a' || bytes[37] != 'c' || bytes[38] != 's' || bytes[39] != 'p') continue;
    return ICCProfile{std::move(bytes), path.stem().string()};
  }
  return std::nullopt;
}

std::string CommandLine::describe(const std::exception& error) {
  const auto* database = dynamic_cast<const shared::SorvaneDatabaseError*>(&error);
  // SQLite's own text and statement mean nothing to the user; opening and
  // migrating are told by the ledger's opener.
  if (!database || database->kind() == shared::SorvaneDatabaseError::Kind::openFailed ||
      database->kind() == shared::SorvaneDatabaseError::Kind::migrationFailed)
    return error.what();
  const auto& message = database->message();
  if (message.find("database is locked") != std::string::npos || message.find("database is busy") != std::string::npos)
    return "the ledger is in use by another sorvane-lr run and stayed locked, so this change was not made. Run the "
           "command again in a moment.";
  return "the ledger refused a change (" + message +
         "), so it was not made. Check that the disk has room and that the ledger file can be written, then run "
         "the command again.";
}

}  // namespace tool
