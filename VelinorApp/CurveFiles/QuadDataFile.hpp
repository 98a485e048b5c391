#pragma once
// A QuadToneRIP .quad curve document: a header line naming the printer's
// channels, note lines, then per channel a marker line and 256 ink amounts.
// A reference type shared by the windows that show it; used on the thread of
// the window that owns it.
#include "VelinorApp/CurveFiles/QuadSaveProblem.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class AlertPresenter;
}

namespace app {
struct CurveFilesServices;
}

namespace app {

using QuadCurves = std::vector<std::vector<double>>;

// The .quad text and how many values had to be capped to fit it.
struct QuadText {
  std::string text;
  int cappedCount = 0;
};
using QuadTextResult = std::variant<QuadText, QuadSaveProblem>;

// Channel codes (K, LC, MK) in file order, with one curve per code.
struct FittedChannels {
  std::vector<std::string> inkList;
  QuadCurves curves;
};
using FitResult = std::variant<FittedChannels, QuadSaveProblem>;

class QuadDataFile {
 public:
  QuadDataFile() = default;

  std::vector<std::string> rawQuadData;
  std::vector<std::string> quadCurveCopy;
  std::string quadHeaders;
  std::optional<std::string> quadNotes = std::string();
  std::optional<QuadCurves> inputQuadCurveArray = QuadCurves();
  std::optional<QuadCurves> outputQuadCurveArray;
  int numInks = 0;
  bool isQuad = false;
  std::string fileName;
  std::vector<std::string> inkList;
  std::string printerInfo;
  bool autoInstall = false;
  std::function<void(const std::filesystem::path&)> onQuadSaved;

  // The channel lists of the headers the reader accepts, in the order the
  // first match wins. Built once, read-only afterwards.
  static const std::vector<std::vector<std::string>>& knownInkLists();
  // "## QuadToneRIP " + the list joined with ",".
  static std::string headerLine(const std::vector<std::string>& inkList);
  // The eight marker lines that end the notes.
  static bool isFirstChannelMarker(const std::string& line);
  // A note (as kept, "# " removed) that is a QuadToneRIP header line: the
  // file's own header echoed, or an older header kept after a migration. The
  // writer puts the header above the notes and writes no such note, so the
  // reader neither keeps nor counts one: what is written reads back.
  static bool isHeaderEcho(const std::string& note);

  // The file's bytes decoded by the curve-file fallback, carriage returns
  // removed, split at line feeds into rawQuadData; fileName is the last path
  // component. Not parsed. None when the file cannot be read.
  static std::shared_ptr<QuadDataFile> load(const std::filesystem::path& file);
  // The same from bytes already read.
  static std::shared_ptr<QuadDataFile> load(std::span<const std::uint8_t> bytes, const std::string& fileName);
  // load followed by parseQuadData.
  static std::shared_ptr<QuadDataFile> read(const std::filesystem::path& file);
  // The lines of decoded .quad text (carriage returns removed, split at line feeds).
  static std::vector<std::string> linesOfText(const std::string& text);

  // Fills the document from its lines. A first line that is not a known
  // header, or a file that ends before every channel has its marker and 256
  // values, or whose channel's first value is not a number, leaves the
  // document without channels (only quadCurveCopy changes). Values are kept
  // as read within 0 ... 65535; other values (not a number, infinite,
  // negative, above 65535) become 0 or 65535 and one log line names the
  // first. Call once.
  void parseQuadData(const std::vector<std::string>& lines);
  bool hasKnownHeader() const;
  int knownInkCount() const;

  // ["K", "LC"] to ["# K Curve", "# LC Curve"].
  static std::vector<std::string> curveMarkerLine(const std::vector<std::string>& names);
  // "# LLK Curve" to "LLK" for messages; never empty.
  static std::string inkNameFromCurveMarker(const std::string& marker);
  // "# lk curve" to "LK"; none for a name with a blank inside or nothing left.
  static std::optional<std::string> inkCodeFromCurveMarker(const std::string& marker);
  // "## QuadToneRIP K,C,M,Y" to K, C, M, Y.
  static std::optional<std::vector<std::string>> inkListFromHeaderLine(const std::string& line);

  // The .quad text of the curves under this document's inkList, printerInfo
  // and quadNotes, or why they cannot be written. Changes nothing; capped
  // values go to the system log.
  QuadTextResult makeQuadText(const QuadCurves& curves) const;
  // The integer a .quad stores for a curve value.
  static long storedValue(double value);
  // The problem's warning alert, always on the main thread: directly when
  // called there, otherwise queued on the main queue. Without a presenter,
  // the default one.
  static void showSaveProblem(const QuadSaveProblem& problem, platform::AlertPresenter* presenter = nullptr);
  static std::string inkChannelProblems(const QuadSaveProblem& problem);
  static std::string fixAdvice(const QuadSaveProblem& problem);
  // Named channels (marker lines or codes) fitted to a known ink list and,
  // when it is a plausible list, to the printer's inks.
  static FitResult fitChannels(const std::vector<std::string>& names, const QuadCurves& curves,
                               const std::optional<std::vector<std::string>>& printerInks);
  // The names the print layout and the curve editor use for the same calls.
  static FitResult prepareChannels(const std::vector<std::string>& inks, const QuadCurves& curves,
                                   const std::optional<std::vector<std::string>>& printerInks) {
    return fitChannels(inks, curves, printerInks);
  }
  static void showSaveProblemAlert(const QuadSaveProblem& problem, platform::AlertPresenter* presenter = nullptr) {
    showSaveProblem(problem, presenter);
  }
  // The header line for channels named in the order of a known list, or none.
  static std::optional<std::string> quadHeader(const std::vector<std::string>& channelNames, const QuadCurves& curves);

  // What quadinstall did with one curve.
  struct CurveInstallOutcome {
    enum class Kind { skipped, stopped, installed, notListed };
    Kind kind = Kind::notListed;
    std::string reason;  // skipped, stopped
    bool operator==(const CurveInstallOutcome&) const = default;
  };
  struct InstallerReport {
    std::vector<std::string> mismatches;  // "Inks mismatch in NAME\n...\n"
    std::vector<std::string> listed;      // curves listed without a mismatch
  };

  // 1 to 39 characters: an ASCII letter, then letters, digits, "_" and "-".
  static bool isValidCurveName(const std::string& name);
  // The save panel for finished .quad text; writes on confirm, installs when
  // autoInstall is set and the file went into a printer's folder under
  // quadtone, then calls onQuadSaved and shows the file.
  void presentSavePanel(const std::string& quadText, const std::optional<std::string>& suggestedName,
                        const CurveFilesServices& services);
  // Writes the curves as <folder>/<curveName>.quad and installs them for the
  // printer whose folder that is. The file's location when it is installed;
  // none otherwise (every failure has been shown).
  std::optional<std::filesystem::path> save(const QuadCurves& curves, const std::string& curveName,
                                            const std::filesystem::path& folder, const CurveFilesServices& services);
  // Runs quadinstall for the printer folder and shows the outcome; true when
  // the curve is in the driver's list. Main thread; blocks while it runs.
  static bool installCurve(const std::string& printer, const std::optional<std::string>& curveName,
                           const CurveFilesServices& services);
  static bool isQuadToneRIPInstalled();
  static CurveInstallOutcome installOutcome(const std::string& curve, const std::string& output);
  static InstallerReport installerReport(const std::vector<std::string>& lines);
  // The ink list of a print queue's PPD ("*%Inks"); none for a queue name
  // that is not a plain file name.
  static std::optional<std::vector<std::string>> readPrinterPPD(const std::string& queue);
  static std::optional<std::vector<std::string>> inkListFromPPD(const std::string& text);
  static bool matchesPrinterInks(const std::vector<std::string>& printerInks, const std::vector<std::string>& curveInks);

  // A value that counts as ink in a .quad (at least 1 once clamped).
  static bool valueHasInk(double value) { return value >= 1.0; }
  static bool channelHasInk(const std::vector<double>& channel);
};

}  // namespace app
