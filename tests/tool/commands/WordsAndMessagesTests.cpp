// What a person typing at sorvane-lr gets, through the program itself: help
// asked for inside a command, options it does not know, messages that never
// carry a library's text, image files cut short, and the reports' sentences.
#include "main/PluginReport.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"
#include "shared/database/SorvaneDatabase.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "tests/support/DirectoryFirstTiff.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tool {
namespace {

namespace fs = std::filesystem;
using Key = PluginReport::Key;

// Runs the built executable as a child process and compares its exit status, both output streams
// and the files it leaves with what is expected. Every run goes through sorvane(), and the helpers
// before the tests make its inputs: a recorded condition, a measured sheet, a process file.
// Relative paths in a command land in the temporary home, so results are looked for there. Within
// a test the ledger persists from run to run, so the order of chart, measure and verify matters.
// Plain failures are read from the status and standard error; failures under --plugin exit 0 and
// are decoded from a report on standard output.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// One run of the program, started in the test's home.
ToolRun sorvane(const std::vector<std::string>& words) {
  const auto result = platform::runProcess({SORVANE_LR_PATH, words, {}, false, std::chrono::seconds(120)});
  return {result.exitStatus, result.standardOutput, result.standardError};
}

// Joins the words with spaces, without quoting, to label a failure. An argument holding a space,
// such as "new folder", therefore looks like two words in the trace.
std::string said(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += word + " ";
  return text;
}

// Every file and folder below the home with its size and time: what a run changed.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> everythingIn(const fs::path& folder) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> found;
  // Folders are entered with size 0, because file_size() has no portable meaning for them; their
  // write time still shows an entry added or removed. The time also catches a file rewritten with
  // the same number of bytes. The top folder itself is not an entry of the iteration.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    found[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
  return found;
}

// Records a condition and returns its code, which is read by position: 8 characters after the
// first 10 of standard output. A change to the start of that output breaks every caller. Output
// shorter than 10 characters makes substr() throw, which fails the test. The status is checked
// with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string recordCondition(const std::vector<std::string>& options, const std::string& ledger) {
  std::vector<std::string> words = {"condition"};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"--ledger", ledger});
  const auto run = sorvane(words);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out.substr(10, 8);
}

// An Argyll file of every patch printed with lightness 3 + 95 (grey)^power:
// every copy of a value reads the same.
fs::path sheet(const StepWedgeChart& chart, double power, const std::string& name) {
  std::string text =
      "CTI3\n\nDESCRIPTOR \"sheet\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
      "END_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(chart.patches.size()) + "\nBEGIN_DATA\n";
  // Patch ids count from 0 and the file's SAMPLE_ID from 1. Lightness runs from 3 at dv8 0 to 98
  // at dv8 255, whatever the power; the power only bends the middle. At dv8 128, power 1.6 gives
  // about 34.5 and power 1.0 about 50.7, the latter lying on a straight line from black to paper.
  for (const auto& patch : chart.patches)
    text += platform::formatC("%d %.4f 0 0\n", static_cast<int>(patch.id + 1),
                              3 + 95 * std::pow(patch.dv8 / 255.0, power));
  text += "END_DATA\n";
  const auto path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, text);
  return path;
}

// Builds a valid process file in memory. Its 21 measurements fall from L* 96 to 12 in steps of
// 4.2, and the same ramp serves as original and smoothed. The 256 correction values rise from 0 to
// 100 as a 0.8 power, so entry 128 is about 57.6. The message test edits the encoded bytes as text
// and searches for member names and spacing as encode() writes them, so a changed spelling there
// shows up as a failed search.
std::vector<std::uint8_t> processFileBytes() {
  shared::SDNProcessFile file;
  file.processName = "Warm bath";
  file.correctionCurveType = "positive";
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < 21; ++i) ramp.emplace_back(96 - i * 4.2, 0.4 + i * 0.05, 2.5 + i * 0.1);
  file.originalMeasurements = ramp;
  file.smoothedMeasurements = ramp;
  std::vector<double> correction;
  for (int i = 0; i < 256; ++i) correction.push_back(100 * std::pow(i / 255.0, 0.8));
  file.correctionCurveArray = correction;
  file.avgWindowSize = 3;
  file.desampleFactor = 1;
  return file.encode();
}

// The output of plain "help" is the reference: each later case must print exactly the same text,
// so the usage can be reworded without touching the cases. Only its first line is pinned here.
TEST(ToolWords, HelpInPlaceOfACommandsWordsPrintsTheUsageAndChangesNothing) {
  const auto home = testsupport::temporaryHome();
  const auto usage = sorvane({"help"});
  ASSERT_EQ(usage.status, 0);
  ASSERT_EQ(usage.out.rfind("sorvane-lr — Lightroom closed-loop linearization helper\n", 0), 0u);
  const auto ledger = (home / "ledger.sqlite").string();
  // The condition, the process file and the ramp exist before the cases run, so a command that
  // overlooked its help word would find these inputs and could leave a trace. The names scan.ti3
  // and values.txt are not created, as help has to win before any input is opened.
  const auto code = recordCondition({"--name", "Pt"}, ledger);
  platform::writeFileAtomically(home / "p.sdn", processFileBytes());
  ASSERT_EQ(sorvane({"probe", "probe"}).status, 0);
  const auto ramp = (home / "probe" / "probe-ramp-256.tif").string();
  // Each of these, without the help word, would record, write or look up something.
  const std::vector<std::vector<std::string>> asks = {
      {"condition", "--help", "--ledger", ledger},
      {"condition", "--name", "Other", "-h", "--ledger", ledger},
      {"condition", "--negative", "--help"},
      {"probe", "--help"},
      {"probe", "new folder", "-h"},
      {"chart", "--help", "--ledger", ledger},
      {"chart", code, "-h", "--out", "charts", "--ledger", ledger},
      {"negative-preset", "--help"},
      {"capture-preset", "--install", "-h"},
      {"preset", "p.sdn", "--help"},
      {"preset", "p.sdn", "--condition", code, "-h", "--ledger", ledger},
      {"proof", "-h", "p.sdn", "--plugin"},
      {"import", "p.sdn", "--help", "--out", "presets"},
      {"identify", "--help", "values.txt"},
      {"measure", "1", "scan.ti3", "--help", "--ledger", ledger},
      {"verify", "-h", "--plugin"},
      {"preflight", "--help"},
      {"read-ramp", ramp, "--out", "values.txt", "-h"},
      {"history", "--help"},
      {"history", code, "-h", "--ledger", ledger},
  };
  for (const auto& words : asks) {
    SCOPED_TRACE(said(words));
    // The snapshot is taken anew for each case, so a change is blamed on the command that made it.
    // The ledger lies below the home too, so a row recorded by mistake would show as a changed
    // size or time.
    const auto before = everythingIn(home);
    const auto run = sorvane(words);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, usage.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(everythingIn(home), before);
  }

  // A help word that an option takes is that option's value.
  const auto named = sorvane({"condition", "--name", "--help", "--process", "gum", "--ledger", ledger});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("\n  name           --help\n"), std::string::npos) << named.out;
  // The option takes the next word even when it looks like a help word, so the values go to a file
  // really named "--help" in the home. The line count proves that the ramp was read and written,
  // one line for each of the 256 values, and not that the usage was printed to a file.
  const auto values = sorvane({"read-ramp", ramp, "--out", "--help"});
  EXPECT_EQ(values.status, 0) << values.err;
  EXPECT_EQ(values.out.rfind("wrote --help  (256 values, ", 0), 0u) << values.out;
  const auto written = platform::readFileText(home / "--help");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 256);
  const auto base = sorvane({"import", "p.sdn", "--name", "--help", "--inspect"});
  EXPECT_EQ(base.status, 0) << base.err;
  EXPECT_EQ(base.out.rfind("would import \"--help\" from p.sdn:", 0), 0u) << base.out;
  // Here "-h" is the ledger's path. The answer is that of an empty ledger, and the file found
  // afterwards shows that the run opened a new one under that name.
  const auto ledgerValue = sorvane({"history", "--ledger", "-h"});
  EXPECT_EQ(ledgerValue.out, "nothing on record yet. Start with: sorvane-lr condition --name \"…\"\n");
  EXPECT_TRUE(fs::exists(home / "-h"));
}

TEST(ToolWords, OptionsACommandDoesNotKnowAreIgnoredAndNamedUnlessThePlugInAsks) {
  const auto home = testsupport::temporaryHome();
  const auto ledger = (home / "ledger.sqlite").string();
  const auto code = recordCondition({"--name", "Pt", "--process", "platinum"}, ledger);
  platform::writeFileAtomically(home / "p.sdn", processFileBytes());
  // Standard error is compared whole, so one line is due for each ignored option, in the order
  // typed, and an empty text means silence. Only the option is named, not a value after it:
  // "--pritner P900" gives one line. An option known to another command, such as --install, counts
  // as unknown here, and so does a second --out where one was already taken.
  const struct {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"condition", "--name", "Pd", "--pritner", "P900", "--ledger", ledger}, "ignored: --pritner\n"},
      {{"condition", "--name", "Pd", "--ledger", ledger, "--install"}, "ignored: --install\n"},
      {{"chart", code, "--dpii", "300", "--out", "charts", "--ledger", ledger}, "ignored: --dpii\n"},
      {{"probe", "probe", "--verbose", "--quiet"}, "ignored: --verbose\nignored: --quiet\n"},
      {{"history", code, "--all", "--ledger", ledger}, "ignored: --all\n"},
      {{"negative-preset", "--out", "presets", "--out", "elsewhere"}, "ignored: --out\n"},
      // The ledger belongs to the whole tool, and the plug-in reads only what it asked for.
      {{"probe", "second probe", "--ledger", ledger}, ""},
      {{"import", "p.sdn", "--out", "presets", "--plugin", "--bogus"}, ""},
      {{"chart", code, "--plugin", "--dpii", "1", "--out", "charts", "--ledger", ledger}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(said(c.words));
    const auto run = sorvane(c.words);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 0) << run.out;  // ignored, not refused
  }
}

// Process files mutated as disks and editors mutate them, damaged ledgers and
// image files: whatever goes wrong, the message is the tool's own sentence.
TEST(ToolMessages, NoMessageCarriesALibrarysTextOrAStatement) {
  const auto home = testsupport::temporaryHome();
  // The search is case-sensitive. "SQLite" and the statement words in capitals are caught, while a
  // message that quotes a path such as ledger.sqlite does not trip the test. Keep the spelling of
  // new entries distinct from the file names and commands used below.
  const std::vector<std::string> libraryText = {
      "json.exception", "parse error", "parse_error", "syntax error", "type_error", "SQLite", "SELECT",
      "INSERT", "UPDATE", "PRAGMA", "no such table", "no such column", "constraint failed", "malformed",
      "TIFFFillStrip", "TIFFRead", "scanline", "vips", "Check that the disk has room"};
  // Looks through both streams, since a plug-in run reports its errors on standard output. It does
  // not judge the exit status; callers that care check it themselves.
  auto checkQuiet = [&](const std::vector<std::string>& words, const ToolRun& run) {
    for (const auto& text : libraryText) {
      EXPECT_EQ(run.out.find(text), std::string::npos) << said(words) << "said: " << run.out;
      EXPECT_EQ(run.err.find(text), std::string::npos) << said(words) << "said: " << run.err;
    }
  };

  // Process files: cut short, edited by hand, or not JSON at all.
  const auto good = processFileBytes();
  const std::string text(good.begin(), good.end());
  // Changes the first occurrence only: "{" to "[" alters the opening brace and leaves its partner,
  // so the brackets no longer match. A search text that is not found fails the test and returns
  // the bytes unchanged, because calling replace() at npos would throw.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string mutated = text;
    const auto at = mutated.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? mutated : mutated.replace(at, from.size(), to);
  };
  // Damage comes in two kinds: bytes that no longer parse, and valid JSON of the wrong shape, such
  // as a list, null, a renamed member or a number where a text belongs. "cut-99" drops exactly the
  // last two bytes, whatever the size. Where the reason is empty the exact sentence is left open,
  // but the refusal and the absence of library text are still checked.
  const struct {
    std::string name;
    std::string bytes;
    std::string reason;  // in the brackets after the sentence; empty: any refusal
  } files[] = {
      {"cut-10.sdn", text.substr(0, text.size() / 10), "the data is not valid JSON"},
      {"cut-50.sdn", text.substr(0, text.size() / 2), "the data is not valid JSON"},
      {"cut-99.sdn", text.substr(0, text.size() - 2), "the data is not valid JSON"},
      {"empty.sdn", "", "the data is not valid JSON"},
      {"zeros.sdn", std::string(64, '\0'), "the data is not valid JSON"},
      {"brace.sdn", replaced("{", "["), "the data is not valid JSON"},
      {"comma.sdn", replaced(",", ",,"), "the data is not valid JSON"},
      {"quote.sdn", replaced("\"processName\"", "\"processName"), "the data is not valid JSON"},
      {"list.sdn", "[1, 2, 3]", ""},
      {"null.sdn", "null", ""},
      {"version.sdn", replaced("\"version\"", "\"versions\""), "the member \"version\" is missing"},
      {"type.sdn", replaced("\"positive\"", "7"), "the value of \"correctionCurveType\" is not a text"},
      {"curve.sdn", replaced("\"correctionCurveArray\": [", "\"correctionCurveArray\": [\"a\","), ""},
  };
  for (const auto& f : files) {
    const auto path = (home / f.name).string();
    platform::writeFileAtomically(path, f.bytes);
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"preset", path, "--out", "presets"},
             {"import", path, "--out", "presets", "--plugin"},
             {"import", path, "--inspect"},
             {"proof", path, "--out", "presets", "--plugin"}}) {
      SCOPED_TRACE(said(words));
      const auto run = sorvane(words);
      checkQuiet(words, run);
      // The last word decides how the run is judged, so --plugin has to stay last in the lists
      // above. Plug-in runs exit 0 and carry status and error in the decoded report; plain runs
      // exit 1 with "error: " on standard error, of which only the first line is taken.
      const bool plugin = words.back() == "--plugin";
      EXPECT_EQ(run.status, plugin ? 0 : 1);
      const std::string message =
          plugin ? PluginReport::decode(run.out)[Key::error] : run.err.substr(0, run.err.find('\n'));
      if (plugin) EXPECT_EQ(PluginReport::decode(run.out)[Key::status], "error");
      else EXPECT_EQ(message.rfind("error: ", 0), 0u) << message;
      if (!f.reason.empty()) {
        // The sentence is checked in two pieces, so the wording between "is not a" and "process
        // file" is not pinned. The file's name must stand directly before the first piece.
        EXPECT_NE(message.find(f.name + " is not a"), std::string::npos) << message;
        EXPECT_NE(message.find(" process file this version understands (" + f.reason +
                               "). Save the process again from SorvaneDN, then run this with the new file."),
                  std::string::npos)
            << message;
      }
    }
  }

  // Ledgers damaged on disk, and rows whose values are no longer what this version wrote.
  const auto ledger = (home / "ledger.sqlite").string();
  const auto code = recordCondition({"--name", "Pt", "--process", "platinum"}, ledger);
  // The order of these two exports fixes their numbers: the calibration chart becomes 1 and the
  // verification wedge 2, which the measure and verify commands below refer to.
  ASSERT_EQ(sorvane({"chart", code, "--out", "charts", "--ledger", ledger}).status, 0);
  ASSERT_EQ(sorvane({"chart", code, "--verify", "--out", "charts", "--ledger", ledger}).status, 0);
  const auto scan = sheet(StepWedgeChart::calibration("Pt"), 1.6, "scan.ti3").string();
  const auto wedge = sheet(StepWedgeChart::verification("Pt"), 1.0, "wedge.ti3").string();
  // Each damage is done to its own copy, so no case inherits another's and the good ledger stays
  // as it was. The name must be new, since copy_file() throws when the target exists.
  auto damaged = [&](const std::string& name, const std::function<void(const fs::path&)>& damage) {
    const auto path = home / name;
    fs::copy_file(ledger, path);
    damage(path);
    return path.string();
  };
  // Returns the damage as a function to be run later on the copy. It keeps its own copy of the
  // SQL, and the database object lives only inside the call, so it is gone before the tool opens
  // the same file.
  auto statements = [](const std::string& sql) {
    return [sql](const fs::path& path) {
      shared::SorvaneDatabase database{path};
      database.execute(sql);
    };
  };
  // The ledgers are damaged at three levels: overwritten pages, stored JSON that breaks off in the
  // middle, and a table or column that is gone. Together they make reading fail in the database
  // engine, in the parser and in the statements.
  const std::vector<std::string> ledgers = {
      damaged("pages.sqlite",
              [](const fs::path& path) {
                // The header and the schema stay readable; every table's pages are overwritten.
                auto bytes = platform::readFile(path);
                // The first 4096 bytes are kept and everything after them is overwritten. The file
                // must be at least that long, or the iterator would point past its end.
                std::fill(bytes.begin() + 4096, bytes.end(), std::uint8_t{0xAB});
                platform::writeFileAtomically(path, bytes);
              }),
      damaged("values.sqlite", statements("UPDATE lightroom_conditions SET fields_json = '{'; "
                                          "UPDATE lightroom_curve_states SET samples_json = '[1,'")),
      damaged("points.sqlite", statements("UPDATE lightroom_curve_states SET points_json = '[[0,0],[255'")),
      damaged("table.sqlite", statements("DROP TABLE lightroom_measurements")),
      damaged("column.sqlite", statements("ALTER TABLE lightroom_conditions DROP COLUMN fields_json")),
  };
  for (const auto& path : ledgers) {
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"history"},
             {"history", code},
             {"chart", code, "--out", "charts-again"},
             {"measure", "1", scan},
             {"measure", "1", scan, "--plugin"},
             {"verify", "2", wedge, "--plugin"},
             {"condition", "--name", "Pt", "--process", "platinum"},
             {"preflight", "--plugin"}}) {
      auto all = words;
      all.insert(all.end(), {"--ledger", path});
      SCOPED_TRACE(said(all));
      // Only the wording is judged here; the exit status is not compared. The commands run one
      // after another on the same damaged copy, which is not restored between them.
      checkQuiet(all, sorvane(all));
    }
  }

  // Image files the decoder gives up on: cut short, or with strips that claim
  // fewer bytes than their rows need.
  testsupport::TiffLayout layout;
  layout.packBits = true;
  auto tiff = testsupport::directoryFirstTIFF(layout, [](int x, int) { return static_cast<std::uint16_t>(x % 256); });
  const auto shortStrips = home / "short-strips.tif";
  {
    auto bytes = tiff;
    // Every strip's byte count (the last array before the pixels) made 40.
    const std::size_t strips = (layout.height + layout.rowsPerStrip - 1) / layout.rowsPerStrip;
    // Finds the byte-count array by the file's layout: 8 bytes of header, 2 for the number of
    // entries, nine entries of 12 bytes, 4 for the next directory's offset, then 4 bytes for each
    // strip's offset. That is 122 + 4 * strips, so with 10 strips the counts begin at byte 162.
    // Another directory entry in the helper would move it by 12.
    const std::size_t counts = 8 + 2 + 12 * 9 + 4 + 4 * strips;
    for (std::size_t s = 0; s < strips; ++s) {
      // Writes 40 as a 32-bit number with its lowest byte first, the other three bytes being zero.
      // In a big-endian layout the same bytes would mean 671088640, a count too large instead of
      // too small.
      bytes[counts + 4 * s] = 40;
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(counts + 4 * s + 1),
                bytes.begin() + static_cast<std::ptrdiff_t>(counts + 4 * s + 4), std::uint8_t{0});
    }
    platform::writeFileAtomically(shortStrips, bytes);
  }
  const auto halfFile = home / "half.tif";
  platform::writeFileAtomically(halfFile, std::vector<std::uint8_t>(tiff.begin(), tiff.begin() + tiff.size() / 2));
  for (const auto& image : {shortStrips, halfFile}) {
    const std::vector<std::string> words = {"read-ramp", image.string(), "--bands", "16"};
    SCOPED_TRACE(said(words));
    const auto run = sorvane(words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("error: could not read an image from " + image.string() + ": ", 0), 0u) << run.err;
    checkQuiet(words, run);
  }
}

// A ramp cut short while being copied is refused, every time and at every
// cut: the tool's own ramp, and a 16-bit export laid out in strips.
TEST(ShortTiffs, ReadRampRefusesEveryCut) {
  const auto home = testsupport::temporaryHome();
  ASSERT_EQ(sorvane({"probe", "probe"}).status, 0);
  // With 64 rows in strips of 5 there are 13 strips, the last holding only 4 rows. The 512 columns
  // rise by 128 each, up to 511 * 128 = 65408, which still fits 16 bits.
  testsupport::TiffLayout export16;
  export16.width = 512;
  export16.height = 64;
  export16.bits = 16;
  export16.rowsPerStrip = 5;
  export16.bigEndian = true;
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    int runs;
  } ramps[] = {
      {"probe-ramp.tif", platform::readFile(home / "probe" / "probe-ramp-256.tif"), 2},
      {"export-16.tif",
       testsupport::directoryFirstTIFF(export16, [](int x, int) { return static_cast<std::uint16_t>(x * 128); }),
       1},
  };
  for (const auto& ramp : ramps) {
    const auto whole = home / ramp.name;
    platform::writeFileAtomically(whole, ramp.bytes);
    // The whole ramp has to be read first, so that a refusal further down can only come from the
    // cut. The 512-pixel export must yield 256 values as well.
    const auto read = sorvane({"read-ramp", whole.string()});
    ASSERT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(std::count(read.out.begin(), read.out.end(), '\n'), 256);
    // That makes 49 cuts of each ramp, each kept under its own name. The tool's own ramp is read
    // twice per cut, so a result that varies from run to run has a chance to show.
    for (int percent = 2; percent <= 98; percent += 2) {
      const auto cut = home / ("cut-" + std::to_string(percent) + "-" + ramp.name);
      // Multiplying before dividing keeps the percentage in whole numbers: 1000 bytes at 98
      // percent give 980. As the percentage stays below 100, a cut is always shorter than the
      // whole.
      platform::writeFileAtomically(
          cut, std::vector<std::uint8_t>(ramp.bytes.begin(), ramp.bytes.begin() + ramp.bytes.size() * percent / 100));
      for (int attempt = 0; attempt < ramp.runs; ++attempt) {
        SCOPED_TRACE(cut.filename().string() + " run " + std::to_string(attempt + 1));
        const auto run = sorvane({"read-ramp", cut.string(), "--out", "values.txt"});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("error: could not read an image from " + cut.string() + ": The file “" +
                                    cut.filename().string() + "” ends early: ",
                                0),
                  0u)
            << run.err;
        // A refused run must not leave even a partial values file. Nothing removes the file
        // between runs, so one that appears would fail every later check too; look at the first
        // failure.
        EXPECT_FALSE(fs::exists(home / "values.txt"));
      }
    }
  }
}

// The reports say what the sheet in hand is: a corrected print is not called
// uncorrected, copies that agree exactly are not one reading per value, a
// positive print has no negative to process, and a kept orientation is said.
TEST(ToolReports, SayWhatTheSheetInHandIs) {
  const auto home = testsupport::temporaryHome();
  const auto ledger = (home / "ledger.sqlite").string();
  const auto code = recordCondition({"--name", "Ink", "--process", "inkjet", "--printer", "P900"}, ledger);
  // The same settings find the condition already recorded, so the orientation kept is the first
  // one. The Salt condition below is new when it is given --negative, and must not get this
  // notice.
  const auto again = sorvane({"condition", "--name", "Ink", "--process", "inkjet", "--printer", "P900", "--negative",
                              "--ledger", ledger});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\n  Its curve history was begun as a positive process, and that orientation stands:\n"
                           "  --negative counts only when a condition is first recorded. To print this setup\n"
                           "  from a negative, record it with a setting that tells it apart, such as --film.\n"),
            std::string::npos)
      << again.out;
  const auto negative = sorvane({"condition", "--name", "Salt", "--process", "salt", "--negative", "--ledger", ledger});
  EXPECT_EQ(negative.out.find("orientation stands"), std::string::npos) << negative.out;
  const auto salt = negative.out.substr(10, 8);

  // Exports are numbered across the whole ledger, not per condition: this chart is 1, Salt's is 2,
  // the second Ink chart 3 and the wedge 4. The measure and verify calls below use those numbers,
  // so an export added or moved here shifts them.
  ASSERT_EQ(sorvane({"chart", code, "--out", "one", "--ledger", ledger}).status, 0);
  ASSERT_EQ(sorvane({"chart", salt, "--out", "salt", "--ledger", ledger}).status, 0);
  const auto inkNote = platform::readFileText(home / "one" / ("Chart-" + code + "-v1-HOW-TO-PRINT.txt"));
  EXPECT_NE(inkNote.find("\n5. Treat the sheet exactly as you would a real print, drying time included.\n"),
            std::string::npos);
  EXPECT_EQ(inkNote.find("negative"), std::string::npos);
  // The kept orientation is what the chart prints through: no inversion.
  EXPECT_NE(platform::readFileText(home / "one" / ("Chart-" + code + "-v1-develop.xmp")).find("<rdf:li>0, 0</rdf:li>"),
            std::string::npos);
  const auto saltNote = platform::readFileText(home / "salt" / ("Chart-" + salt + "-v1-HOW-TO-PRINT.txt"));
  EXPECT_NE(saltNote.find("\n5. Process the sheet exactly as you would a real negative.\n"), std::string::npos);

  // Round 1 through no correction, round 2 through the solved one; every copy agrees.
  const auto first = sorvane({"measure", "1", sheet(StepWedgeChart::calibration("Ink"), 1.6, "r1.ti3").string(),
                              "--ledger", ledger});
  ASSERT_EQ(first.status, 0) << first.err;
  // This export has to follow the first measurement, because it carries the correction solved from
  // it. That is what makes the next report speak of a corrected print.
  ASSERT_EQ(sorvane({"chart", code, "--out", "two", "--ledger", ledger}).status, 0);
  const auto second = sorvane({"measure", "3", sheet(StepWedgeChart::calibration("Ink"), 1.2, "r2.ti3").string(),
                               "--ledger", ledger});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(first.out.find(" The uncorrected print was off aim by up to "), std::string::npos) << first.out;
  EXPECT_NE(second.out.find(" The corrected print was still off aim by up to "), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("uncorrected"), std::string::npos) << second.out;
  for (const auto& run : {first, second}) {
    EXPECT_NE(run.out.find(" Copies of the same value agree exactly, which printed patches rarely do: check that "
                           "the file holds each patch's own reading rather than averages."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" Nothing was smoothed: the copies of each value agree exactly, so there was no noise "
                           "to choose the smoothing from."),
              std::string::npos)
        << run.out;
    // Exact agreement must not be worded as a disagreement of zero, nor mistaken for a sheet
    // without copies. Both reports are held to this, the uncorrected round and the corrected one.
    EXPECT_EQ(run.out.find("disagreed by 0.00"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("one reading per tonal value"), std::string::npos) << run.out;
  }
  ASSERT_EQ(sorvane({"chart", code, "--verify", "--out", "wedge", "--ledger", ledger}).status, 0);
  const auto verdict = sorvane({"verify", "4", sheet(StepWedgeChart::verification("Ink"), 1.0, "w.ti3").string(),
                                "--plugin", "--ledger", ledger});
  // The report is taken with at(), so a reply without one throws and fails the test instead of
  // comparing an empty text.
  const auto report = PluginReport::decode(verdict.out).at(Key::report);
  EXPECT_NE(report.find("The copies of each value on this sheet agree exactly"), std::string::npos) << report;
  EXPECT_EQ(report.find("one reading per tonal value"), std::string::npos) << report;
}

// A resolution the file cannot carry and a chart too large for a TIFF are
// refused before anything is written or recorded, saying what to give.
TEST(ToolReports, ChartsNoFileCanCarryAreRefused) {
  const auto home = testsupport::temporaryHome();
  const auto ledger = (home / "ledger.sqlite").string();
  const auto code = recordCondition({"--name", "Pt"}, ledger);
  // The whole of standard error is compared, and the value is quoted as it was typed. 0.0001 is
  // above zero and is refused all the same, while 0.001 is accepted at the end of the test.
  const struct {
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {{"--dpi", "0"}, "error: --dpi must be more than 0 pixels per inch, not 0. Give the resolution the sheet will "
                       "be printed at, such as --dpi 180.\n"},
      {{"--dpi", "-300"}, "error: --dpi must be more than 0 pixels per inch, not -300. Give the resolution the sheet "
                          "will be printed at, such as --dpi 180.\n"},
      {{"--dpi", "0.0001"}, "error: --dpi must be more than 0 pixels per inch, not 0.0001. Give the resolution the "
                            "sheet will be printed at, such as --dpi 180.\n"},
      // 13 cells a side and a footer of 42 rows; 3 bytes a pixel must stay within 4 GB.
      {{"--cell-pixels", "100000"}, "error: --cell-pixels 100000 makes a chart of 1300000 × 1300042 pixels, more "
                                    "than a TIFF file can hold. Give --cell-pixels 2908 or less (the default is "
                                    "50).\n"},
      {{"--cell-pixels", "2909", "--dpi", "720"}, "error: --cell-pixels 2909 makes a chart of 37817 × 37859 pixels, "
                                                  "more than a TIFF file can hold. Give --cell-pixels 2908 or less "
                                                  "(the default is 50).\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"chart", code, "--out", "charts"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.insert(words.end(), {"--ledger", ledger});
    SCOPED_TRACE(said(words));
    const auto run = sorvane(words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(home / "charts" / ("Chart-" + code + "-v1.tif")));
  }
  // Checks the limit quoted in the messages. 2908 pixels a cell give 13 * 2908 = 37804 by 37846,
  // or 4292190552 bytes, just below 4294967295; 2909 give 4295141409, just above. The factors are
  // doubles because the products would overflow a 32-bit int.
  ASSERT_LE(37804.0 * 37846.0 * 3, 4294967295.0);
  ASSERT_GT(37817.0 * 37859.0 * 3, 4294967295.0);
  shared::SorvaneDatabase opened{fs::path(ledger)};
  // Counted once after all the refusals, so a single row left by any of them fails here. It has to
  // come before the accepted export below.
  EXPECT_EQ(opened.scalarInteger("SELECT COUNT(*) FROM lightroom_chart_exports"), 0);
  // The smallest resolution the file keeps is still a resolution.
  const auto smallest = sorvane({"chart", code, "--out", "charts", "--dpi", "0.001", "--ledger", ledger});
  EXPECT_EQ(smallest.status, 0) << smallest.err;
}

}  // namespace
}  // namespace tool
