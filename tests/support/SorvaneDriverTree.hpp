#pragma once
// A hand-made SorvaneRIP installation in the test's temporary folder: the
// bundle with its property list (XML, or binary through plistutil) and
// printers.txt, the Curves folder, and stand-ins for sorvane-queue and
// sorvane-curves that record every argument vector and answer as the test
// tells them. DriverRoots point at it while it lives.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SorvaneDriverTree {
 public:
  enum class Plist { xml, binary, none };
  // How the stand-in queue tool answers.
  enum class Mode {
    installed,  // works; install-curves copies files, refusing names holding "refuse"
    forbidden,  // exit 1, "sorvane-queue: Forbidden"
    failed,     // exit 1, "sorvane-queue: the driver is busy"
    hang,       // never ends on its own
    latin1,     // exit 0, output not UTF-8
    notInstalled,  // exit 0, "not installed <name>: ..." for every file
  };

  explicit SorvaneDriverTree(std::string version = "2.4.1", Plist plist = Plist::xml);
  ~SorvaneDriverTree();
  SorvaneDriverTree(const SorvaneDriverTree&) = delete;
  SorvaneDriverTree& operator=(const SorvaneDriverTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path bundle() const { return root_ / "SorvaneRIP.bundle"; }
  std::filesystem::path curves() const { return root_ / "Curves"; }
  std::filesystem::path ppdFolder() const { return ppd_; }
  std::filesystem::path queueTool() const { return bundle() / "Contents/MacOS/sorvane-queue"; }

  void setPrintersText(const std::string& text);
  void setMode(Mode mode);
  // The lint answer of sorvane-curves: exit status and output.
  void setLint(int status, const std::string& output);
  // Its refresh-ppd takes this long before it answers.
  void setRefreshDelay(std::chrono::milliseconds delay);
  // lpadmin runs against the rig (the stand-in's create and remove).
  void setPPDForCreate(const std::filesystem::path& ppd);
  void removeTools();
  // From now on install-curves and refresh-ppd do what the driver does for
  // the queue: every profile in its folder becomes a SorvaneCurveSet choice
  // of its PPD on the print server (the fixture PPD with the choices added,
  // by lpadmin).
  void listProfilesInQueuePPD(const std::string& queue, const std::filesystem::path& fixturePPD);

  // Every recorded call of the queue tool / the checker, argument vectors.
  std::vector<std::vector<std::string>> queueCalls() const;
  std::vector<std::vector<std::string>> lintCalls() const;

  // A stand-in lpinfo that prints the text with exit status 0, or, when
  // forbidden, "lpinfo: Forbidden" with status 1. Returns its path.
  std::filesystem::path standInLpinfo(const std::string& listing, bool forbidden = false);

  // Sets a file's modification time with touch -d @seconds.nanoseconds.
  static void touch(const std::filesystem::path& path, const std::string& stamp);

 private:
  std::filesystem::path root_;
  std::filesystem::path ppd_;
};

}  // namespace testsupport
