/*
 * Holds the tool's usage text and answers a request for help made inside a command. The text is
 * kept as two constants around one computed number, the default control-point limit, which usage()
 * joins on its first call and hands out as the same string from then on. answersHelp() prints that
 * string when the words left over ask for help; otherwise it may name the words that will go
 * unused and lets the command continue. A command calls it after taking its options and before
 * writing anything, since the answer rests on what is still untaken.
 */
#include "main/CommandLine.hpp"

#include <algorithm>
#include <ostream>

#include "main/presets/AdobeCameraRaw.hpp"

// The usage text and the help asked for inside a command, apart from the
// dispatch: the image module's commands answer help too, and need nothing
// else of the frame.
namespace tool {
namespace {

// Stops in the middle of the --points line, right after "(default: ", because the limit that
// follows is a number taken from AdobeCameraRaw. Text added at the end of this constant would land
// between "default:" and that number.
constexpr std::string_view usageBeforeLimit =
    "sorvane-lr — Lightroom closed-loop linearization helper\n"
    "\n"
    "  sorvane-lr preset <file.sdn> [options]\n"
    "      Turn a saved process file into a Lightroom develop preset.\n"
    "      --out <folder>     where to write it (default: beside the .sdn)\n"
    "      --name <name>      preset name shown in Lightroom (default: from the file)\n"
    "      --group <group>    preset group in the panel (default: Sorvane)\n"
    "      --points <n>       control-point limit (default: ";

// Takes up the --points line at its closing bracket, so a limit of 16, say, would read "(default:
// 16)". The other defaults here, such as 50 for --cell-pixels, are plain text and do not follow a
// change in the command that uses them.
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

}  // namespace

const std::string& CommandLine::usage() {
  // A function-local static is built once, on the first call, and the language makes that
  // thread-safe. The two views are turned into std::string so that plain string addition can join
  // them with the number.
  static const std::string text = std::string(usageBeforeLimit) +
                                  std::to_string(AdobeCameraRaw::maxControlPoints) +
                                  std::string(usageAfterLimit);
  // Callers get a reference to the static string, so it stays valid after the call and nothing is
  // copied.
  return text;
}

// Help goes before the notice about ignored options: when it is asked for, nothing is written to
// err. Options a command reads only after its positional words have to be listed in later, without
// leading dashes as "ledger" is below, or they may be named as ignored although the command still
// takes them.
bool CommandLine::answersHelp(const Arguments& arguments, std::size_t positionals, std::ostream& out,
                              std::ostream& err, std::initializer_list<std::string_view> later) {
  // --ledger belongs to the whole tool: a command that keeps no ledger passes it by unnamed.
  std::vector<std::string_view> taken(later);
  // Added only when the caller has not listed it, so it stands in the list once. The entries are
  // views, so the characters behind later must live through this call, as string literals do.
  if (std::find(taken.begin(), taken.end(), "ledger") == taken.end()) taken.push_back("ledger");
  // The same list goes to asksForHelp() and unusedOptions(), so both judge the leftover words by
  // one set of options still to be taken.
  if (arguments.asksForHelp(taken)) {
    // The usage text has no final line end of its own, so it is added here.
    out << usage() << '\n';
    return true;
  }
  // The plug-in reads what it asked for; a person is told what was not taken.
  if (!arguments.pluginGiven())
    for (const auto& word : arguments.unusedOptions(positionals, taken)) err << "ignored: " << word << '\n';
  // Ignored options do not stop a command: false lets it go on whether or not something was named.
  return false;
}

}  // namespace tool
