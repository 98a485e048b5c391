/*
 * Builds a driver installation on disk whose tools are bash scripts, and points the process-wide
 * DriverRoots at it. Control passes through small files in the root folder: the setters write
 * them, the scripts read them afresh on each run, and the scripts append their arguments to logs
 * that queueCalls and lintCalls parse back. A setter can therefore change the answers between
 * calls without rebuilding the tree. Create the tree while a temporary home exists, because its
 * folders lie inside it.
 */
#include "tests/support/SorvaneDriverTree.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Replaces the whole file and creates missing parent folders, so callers can write anywhere in the
// tree in any order.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void makeExecutable(const fs::path& path) { ::chmod(path.c_str(), 0755); }

// Each call: its arguments separated by 0x1f, one call a line.
const char* queueTool = R"SH(#!/bin/bash
here="$(cd "$(dirname "$0")/../../.." && pwd)"
# One write per call, so calls that overlap never mix their lines.
line=""; for a in "$@"; do line+="$a"$'\x1f'; done; printf '%s\n' "$line" >> "$here/queue-calls.log"
[ "$1" = refresh-ppd ] && [ -f "$here/refresh-delay" ] && sleep "$(cat "$here/refresh-delay")"
mode="$(cat "$here/queue-mode" 2>/dev/null || echo installed)"
case "$mode" in
  forbidden) echo "sorvane-queue: Forbidden" >&2; exit 1 ;;
  failed) echo "sorvane-queue: the driver is busy" >&2; exit 1 ;;
  hang) exec sleep 600 ;;
  latin1) printf 'installed caf\xe9 -> /x\n'; exit 0 ;;
  notInstalled) echo "not installed $(basename "${@: -1}"): the driver is updating"; exit 0 ;;
esac
# The driver's listing: every profile in the queue's folder among the
# SorvaneCurveSet choices of its PPD on the print server, once asked for.
list_profiles() {
  [ -f "$here/ppd-queue" ] && [ "$(cat "$here/ppd-queue")" = "$1" ] || return 0
  profiles=""; for f in "$here/Curves/$1"/*.sch; do [ -e "$f" ] && profiles="$profiles $(basename "$f" .sch)"; done
  awk -v profiles="$profiles" '{ print } /^\*SorvaneCurveSet None\/None:/ { n = split(profiles, p, " "); for (i = 1; i <= n; i++) printf "*SorvaneCurveSet %s/%s: \"\"\n", p[i], p[i] }' "$(cat "$here/ppd-fixture")" > "$here/queue.ppd" || exit 1
  /usr/sbin/lpadmin -p "$1" -P "$here/queue.ppd" || exit 1
}
command="$1"; shift
case "$command" in
  create)
    name=""; uri=""
    while [ $# -gt 0 ]; do
      case "$1" in --name) name="$2"; shift ;; --uri) uri="$2"; shift ;; esac
      shift
    done
    /usr/sbin/lpadmin -p "$name" -v "$uri" -P "$(cat "$here/create-ppd")" -E || exit 1
    mkdir -p "$here/Curves/$name"
    echo "created $name" ;;
  remove)
    keep=0
    [ "$1" = "--keep-curves" ] && { keep=1; shift; }
    /usr/sbin/lpadmin -x "$1" || exit 1
    [ $keep = 1 ] || rm -rf "$here/Curves/$1"
    echo "removed $1" ;;
  install-curves)
    queue="$1"; shift; status=0
    mkdir -p "$here/Curves/$queue"
    for f in "$@"; do
      base="$(basename "$f")"
      case "$base" in
        *refuse*) echo "sorvane-queue: $f: the driver refused this profile" >&2; status=1 ;;
        *) cp "$f" "$here/Curves/$queue/$base"; echo "installed ${base%.*} -> $here/Curves/$queue/$base" ;;
      esac
    done
    list_profiles "$queue"
    exit $status ;;
  refresh-ppd) list_profiles "$1"; echo "refreshed $1" ;;
  *) echo "sorvane-queue: unknown command $command" >&2; exit 2 ;;
esac
)SH";

// Three levels up from Contents/MacOS is the tree's root, where the log and answer files lie.
// Until setLint has written its files, the script prints nothing and exits with 0.
const char* curvesTool = R"SH(#!/bin/bash
here="$(cd "$(dirname "$0")/../../.." && pwd)"
{ for a in "$@"; do printf '%s\x1f' "$a"; done; printf '\n'; } >> "$here/lint-calls.log"
cat "$here/lint-output" 2>/dev/null
exit "$(cat "$here/lint-status" 2>/dev/null || echo 0)"
)SH";

// The separator ends each argument rather than standing between two, so empty arguments survive
// and an empty line is a call without arguments. For example, "refresh-ppd", 0x1f, "q", 0x1f gives
// two words. A log that doesn't exist yet gives no calls.
std::vector<std::vector<std::string>> readCalls(const fs::path& log) {
  std::vector<std::vector<std::string>> calls;
  std::ifstream in(log, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> call;
    std::string word;
    for (char c : line) {
      if (c == '\x1f') {
        call.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    calls.push_back(call);
  }
  return calls;
}

}  // namespace

SorvaneDriverTree::SorvaneDriverTree(std::string version, Plist plist) {
  root_ = temporaryHome() / "SorvaneRIP";
  ppd_ = temporaryHome() / "cups-ppd";
  fs::create_directories(curves());
  fs::create_directories(ppd_);
  const fs::path info = bundle() / "Contents/Info.plist";
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n"
                          "  <key>CFBundleIdentifier</key>\n  <string>com.sorvane.rip</string>\n"
                          "  <key>CFBundleShortVersionString</key>\n  <string>" +
                          version + "</string>\n</dict>\n</plist>\n";
  // Clears the property list first, so that Plist::none really leaves the bundle without one.
  fs::remove(info);
  if (plist != Plist::none) write(info, xml);
  if (plist == Plist::binary) {
    // The converter writes to a neighbouring file, which then takes the place of the XML it was
    // reading.
    platform::ProcessRequest request{"/usr/bin/plistutil", {"-i", info.string(), "-o", info.string() + ".bin", "-f", "bin"}, {}, true, std::chrono::seconds(20)};
    const auto result = platform::runProcess(request);
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    fs::rename(info.string() + ".bin", info);
  }
  setPrintersText("# SorvaneRIP printers\nescp2-p900 Epson SureColor P900\nescp2-p800\nescp2-sorvane600 test head\n");
  // The qualified name picks the script text; inside the class, plain queueTool means the member
  // function that returns the path.
  write(queueTool(), ::testsupport::queueTool);
  makeExecutable(queueTool());
  const fs::path curves = bundle() / "Contents/MacOS/sorvane-curves";
  write(curves, curvesTool);
  makeExecutable(curves);
  // Starts from the current roots and changes three of them, leaving the others as they were. This
  // comes last, so the roots switch only after the tree is complete.
  auto roots = platform::DriverRoots::current();
  roots.sorvaneRIP = root_;
  roots.sorvaneTools = temporaryHome() / "usr-local-bin";
  roots.cupsPPDFolder = ppd_;
  platform::DriverRoots::setCurrent(roots);
}

// Resets the roots but deletes no files; those go with the temporary home.
SorvaneDriverTree::~SorvaneDriverTree() { platform::DriverRoots::reset(); }

void SorvaneDriverTree::setPrintersText(const std::string& text) { write(bundle() / "Contents/Resources/printers.txt", text); }

void SorvaneDriverTree::setMode(Mode mode) {
  // The order must match the Mode enum, whose value is the index, and the words must match the
  // cases in the queue script. "installed" matches no case there, so the script goes on to run the
  // command. Calls are logged before the mode is looked at, so refused and hanging ones are
  // recorded as well.
  const char* names[] = {"installed", "forbidden", "failed", "hang", "latin1", "notInstalled"};
  write(root_ / "queue-mode", names[static_cast<int>(mode)]);
}

void SorvaneDriverTree::setRefreshDelay(std::chrono::milliseconds delay) {
  // Builds a decimal number of seconds for sleep, cut to tenths: 1250 ms becomes "1.2", and
  // anything under 100 ms becomes "0.0".
  write(root_ / "refresh-delay", std::to_string(delay.count() / 1000) + "." + std::to_string(delay.count() % 1000 / 100));
}

void SorvaneDriverTree::setLint(int status, const std::string& output) {
  write(root_ / "lint-status", std::to_string(status));
  write(root_ / "lint-output", output);
}

// The file holds the path of the PPD, not its contents; the script's create command passes that
// path to lpadmin.
void SorvaneDriverTree::setPPDForCreate(const fs::path& ppd) { write(root_ / "create-ppd", ppd.string()); }

void SorvaneDriverTree::listProfilesInQueuePPD(const std::string& queue, const fs::path& fixturePPD) {
  // Only one queue is listed at a time: a second call replaces the first, and the script skips the
  // listing for other queue names.
  write(root_ / "ppd-queue", queue);
  write(root_ / "ppd-fixture", fixturePPD.string());
}

// Takes away both scripts but leaves the logs in the root folder, so earlier calls can still be
// read.
void SorvaneDriverTree::removeTools() { fs::remove_all(bundle() / "Contents/MacOS"); }

fs::path SorvaneDriverTree::standInLpinfo(const std::string& listing, bool forbidden) {
  const fs::path tool = root_ / "bin/lpinfo";
  write(root_ / "lpinfo-output", forbidden ? "lpinfo: Forbidden\n" : listing);
  // Absolute paths are written into this script, so unlike the other two it doesn't work out the
  // root from its own location. The doubled backslashes leave the escapes for the shell's printf
  // to expand.
  write(tool, std::string("#!/bin/bash\n") + "{ for a in \"$@\"; do printf '%s\\x1f' \"$a\"; done; printf '\\n'; } >> \"" +
                  (root_ / "lpinfo-calls.log").string() + "\"\ncat \"" + (root_ / "lpinfo-output").string() +
                  "\"\nexit " + (forbidden ? "1" : "0") + "\n");
  makeExecutable(tool);
  return tool;
}

std::vector<std::vector<std::string>> SorvaneDriverTree::queueCalls() const { return readCalls(root_ / "queue-calls.log"); }

std::vector<std::vector<std::string>> SorvaneDriverTree::lintCalls() const { return readCalls(root_ / "lint-calls.log"); }

void SorvaneDriverTree::touch(const fs::path& path, const std::string& stamp) {
  // The "@" makes touch read the stamp as seconds since the epoch, independent of the time zone.
  platform::ProcessRequest request{"/usr/bin/touch", {"-d", "@" + stamp, path.string()}, {}, true, std::chrono::seconds(10)};
  EXPECT_EQ(platform::runProcess(request).exitStatus, 0);
}

}  // namespace testsupport
