#pragma once
// A QuadToneRIP installation in a test's temporary folder: bin/quadcurves,
// bin/quadinstall and filter/quadtoneprint as stand-in scripts that record
// their argv and answer as the test says, ppd/QuadP800.ppd.gz made from the
// committed template, quadtone/<queue>/ curve folders, and a copy of the
// application's resource folder. The quadToneRIP driver root points at the
// tree while it lives.
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class QuadToneRIPFixtureTree {
 public:
  explicit QuadToneRIPFixtureTree(std::filesystem::path root = temporaryHome() / "QTR")
      : root_(std::move(root)), previous_(platform::DriverRoots::current()) {
    for (const char* folder : {"bin", "ppd", "quadtone", "filter", "answers"})
      platform::createDirectories(root_ / folder);
    for (const char* tool : {"bin/quadcurves", "bin/quadinstall", "filter/quadtoneprint"}) writeStandIn(tool);
    addTemplate("P800", fixturesDir() / "quadtonerip" / "QuadP800.ppd");
    std::filesystem::copy(fixturesDir() / "quadtonerip" / "resources", resourceFolder(),
                          std::filesystem::copy_options::recursive);
    platform::DriverRoots roots = previous_;
    roots.quadToneRIP = root_;
    platform::DriverRoots::setCurrent(roots);
  }
  ~QuadToneRIPFixtureTree() { platform::DriverRoots::setCurrent(previous_); }
  QuadToneRIPFixtureTree(const QuadToneRIPFixtureTree&) = delete;
  QuadToneRIPFixtureTree& operator=(const QuadToneRIPFixtureTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path resourceFolder() const { return root_.parent_path() / "QTR-resources"; }
  std::filesystem::path curveFolder(const std::string& queue) const { return root_ / "quadtone" / queue; }

  // The tool ("quadcurves", "quadinstall", "quadtoneprint") prints the bytes
  // and exits with the status from now on.
  void answer(const std::string& tool, const std::string& output, int status = 0) const {
    platform::writeFileAtomically(root_ / "answers" / (tool + ".out"), output);
    platform::writeFileAtomically(root_ / "answers" / (tool + ".status"), std::to_string(status));
  }
  // From now on quadinstall and quadcurves do what the driver does for the
  // queue: list every curve in its folder ("    Curve NAME") and put it
  // among the choices of ripCurve1 … ripCurve3 of the queue's PPD on the
  // print server (the fixture PPD with those choices added, by lpadmin).
  void listCurvesInQueuePPD(const std::string& queue, const std::filesystem::path& fixturePPD) const {
    platform::writeFileAtomically(root_ / "answers" / "ppd-queue", queue);
    platform::writeFileAtomically(root_ / "answers" / "ppd-fixture", fixturePPD.string());
  }

  // The tool sleeps until it is killed.
  void hang(const std::string& tool) const { platform::writeFileAtomically(root_ / "answers" / (tool + ".hang"), "1"); }

  // The argument vectors the tool was started with, in order.
  std::vector<std::vector<std::string>> calls(const std::string& tool) const {
    std::vector<std::vector<std::string>> found;
    std::error_code error;
    if (!std::filesystem::exists(log(), error)) return found;
    std::string text = platform::readFileText(log());
    // One record per call: the tool's name, then each argument, every word
    // ended by a NUL and the record by "\x1e\n".
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\x1e\n", start);
      if (end == std::string::npos) break;
      std::vector<std::string> words;
      std::size_t word = start;
      while (word < end) {
        const std::size_t nul = text.find('\0', word);
        words.push_back(text.substr(word, nul - word));
        word = nul + 1;
      }
      if (!words.empty() && words.front() == tool) found.emplace_back(words.begin() + 1, words.end());
      start = end + 2;
    }
    return found;
  }

  // A gzipped template ppd/Quad<code>.ppd.gz made from a text file.
  void addTemplate(const std::string& code, const std::filesystem::path& text) const {
    platform::ProcessRequest gzip;
    gzip.executable = "/bin/gzip";
    gzip.arguments = {"-c", text.string()};
    platform::writeFileAtomically(root_ / "ppd" / ("Quad" + code + ".ppd.gz"),
                                  platform::runProcess(gzip).standardOutput);
  }

  std::filesystem::path addCurve(const std::string& queue, const std::string& fileName,
                                 const std::string& contents) const {
    platform::createDirectories(curveFolder(queue));
    const auto path = curveFolder(queue) / fileName;
    platform::writeFileAtomically(path, contents);
    return path;
  }

  // A stand-in lpinfo: two fixed device blocks (a USB SC-P800 with a
  // serial, a Bonjour IPP printer), or "lpinfo: Forbidden" and status 1.
  std::filesystem::path lpinfoStandIn(bool refuses) const {
    const auto path = root_.parent_path() / "QTR-tools" / "lpinfo";
    platform::createDirectories(path.parent_path());
    const std::string blocks =
        "Device: uri = usb://EPSON/SC-P800%20Series?serial=583445303031343734\n"
        "        class = direct\n"
        "        info = EPSON SC-P800 Series\n"
        "        make-and-model = EPSON SC-P800 Series\n"
        "        device-id = MFG:EPSON;CMD:ESCPL2,BDC,D4,D4PX,ESCPR7,END4,GENEP,URF;MDL:SC-P800 Series;\n"
        "        location = \n"
        "Device: uri = dnssd://EPSON%20SC-P800%20Series._ipp._tcp.local/?uuid=cfe92100-67c4-11d4-a45f-f8d027c5f1b1\n"
        "        class = network\n"
        "        info = EPSON SC-P800 Series\n"
        "        make-and-model = EPSON SC-P800 Series\n"
        "        device-id = \n"
        "        location = \n";
    platform::writeFileAtomically(path, refuses ? "#!/bin/sh\necho 'lpinfo: Forbidden'\nexit 1\n"
                                                : "#!/bin/sh\ncat <<'EOF'\n" + blocks + "EOF\n");
    ::chmod(path.string().c_str(), 0755);
    return path;
  }

 private:
  std::filesystem::path log() const { return root_ / "calls.log"; }

  void writeStandIn(const std::string& relative) const {
    const std::string name = std::filesystem::path(relative).filename().string();
    const std::string answers = (root_ / "answers" / name).string();
    const std::string script =
        "#!/bin/sh\n"
        "# Stand-in for the driver's " + name + ": records its argv, answers as told.\n"
        "{ printf '%s\\0' '" + name + "'; for word in \"$@\"; do printf '%s\\0' \"$word\"; done; printf '\\036\\n'; } >> '" +
        log().string() + "'\n"
        "if [ -e '" + answers + ".hang' ]; then exec sleep 600; fi\n"
        "if [ -e '" + answers + ".out' ]; then cat '" + answers + ".out'; fi\n"
        "if [ -e '" + answers + ".status' ]; then exit \"$(cat '" + answers + ".status')\"; fi\n" +
        (name == "quadinstall" || name == "quadcurves" ? listingCurves() : std::string()) + "exit 0\n";
    const auto path = root_ / relative;
    platform::createDirectories(path.parent_path());
    platform::writeFileAtomically(path, script);
    ::chmod(path.string().c_str(), 0755);
  }

  // The driver's part of quadinstall and quadcurves, once asked for.
  std::string listingCurves() const {
    const std::string answers = (root_ / "answers").string();
    const std::string quadtone = (root_ / "quadtone").string();
    return "if [ -e '" + answers + "/ppd-queue' ]; then\n"
           "  queue=\"$(cat '" + answers + "/ppd-queue')\"\n"
           "  curves=''\n"
           "  for f in '" + quadtone + "'/\"$queue\"/*.quad; do\n"
           "    [ -e \"$f\" ] || continue\n"
           "    curve=\"$(basename \"$f\" .quad)\"; curves=\"$curves $curve\"; echo \"    Curve $curve\"\n"
           "  done\n"
           "  awk -v curves=\"$curves\" '{ print } /^\\*ripCurve[123] -\\/None:/ { key = substr($1, 2); "
           "n = split(curves, c, \" \"); for (i = 1; i <= n; i++) printf \"*%s %s/%s: \\\"\\\"\\n\", key, c[i], c[i] }' "
           "\"$(cat '" + answers + "/ppd-fixture')\" > '" + answers + "/queue.ppd' || exit 1\n"
           "  /usr/sbin/lpadmin -p \"$queue\" -P '" + answers + "/queue.ppd' || exit 1\n"
           "fi\n";
  }

  std::filesystem::path root_;
  platform::DriverRoots previous_;
};

}  // namespace testsupport
