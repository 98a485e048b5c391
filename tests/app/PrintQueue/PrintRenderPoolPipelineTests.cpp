/*
 * Checks how a print ticket becomes a RIP stream, first through static helpers of PrintRenderPool
 * and then through whole pipeline runs. The first two tests hand tickets to mediaOptions and
 * curveFiles and compare the answers. The PipelineRig tests add a CUPS rig, a QuadToneRIP folder
 * tree and a shell script in the filter's place: a test picks the script's answer with mode(),
 * starts the pipeline with run(), then reads the stream file and the recorded arguments. The last
 * test stores a job and lets a pool take it from sheet to PDF to stream. Driver roots and user
 * defaults are shared by the process, so a changed setting has to be put back.
 */
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/PrintQueue/ui/QueuedSheetPrinting.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Process.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/UserDefaults.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pwd.h>

#include <thread>

namespace {

namespace fs = std::filesystem;
using app::PrinterDriverKind;
using app::PrintRenderPool;

// The paper is Letter in points: 8.5 x 72 = 612 by 11 x 72 = 792. Tests that care about another
// size overwrite paperSize afterwards.
platform::PrintInfo printInfo(const std::string& printer,
                              std::map<std::string, platform::PrintSettingValue> settings = {}) {
  platform::PrintInfo info;
  info.printerName = printer;
  info.paperSize = {612, 792};
  info.printSettings = std::move(settings);
  return info;
}

TEST(PrintRenderPoolPipeline, MediaOptionsKeepOnlySettingsThatTravelAsOneWord) {
  // Nearly every entry has its own reason to stay or go. Options later travel to the filter joined
  // by spaces in a single argument, so a value with a space, newline or quote is dropped, as is a
  // name with a space or a dot. An empty string and a bool are dropped too.
  auto info = printInfo("qtr", {{"ColorModel", std::string("Gray")},
                                {"Resolution", 1440.0},
                                {"Density", 0.75},
                                {"ink.limit", std::string("80")},
                                {"Has Space", std::string("x")},
                                {"Spaced", std::string("a b")},
                                {"Broken", std::string("a\nb")},
                                {"Quoted", std::string("a\"b")},
                                {"Empty", std::string()},
                                {"Flag", true},
                                {"PageSize", std::string("Letter")},
                                {"PageRegion", std::string("Letter")},
                                {"media", std::string("Letter")}});
  // 1440.0 loses its decimals and 0.75 keeps them. PageSize, PageRegion and media from the ticket
  // all give way to one media option worked out from paperSize, so the two can't disagree. The
  // names come in byte order, upper case before lower case.
  EXPECT_EQ(PrintRenderPool::mediaOptions(info),
            (std::vector<std::string>{"ColorModel=Gray", "Density=0.75", "Resolution=1440", "media=Custom.612x792"}));
  // Halves round away from zero.
  info.printSettings.clear();
  // 612.5 is exactly on the half and goes up to 613, while 791.49 falls short of it and goes down
  // to 791. The media option is there even with no settings at all.
  info.paperSize = {612.5, 791.49};
  EXPECT_EQ(PrintRenderPool::mediaOptions(info), (std::vector<std::string>{"media=Custom.613x791"}));
}

TEST(PrintRenderPoolPipeline, CurveFilesStayInsideTheQueuesCurveFolder) {
  testsupport::QuadToneRIPFixtureTree tree;
  // The current roots are copied and only sorvaneRIP is changed, so the other folders stay as they
  // were once the tree had been built.
  platform::DriverRoots roots = platform::DriverRoots::current();
  roots.sorvaneRIP = testsupport::temporaryHome() / "SorvaneRIP";
  platform::DriverRoots::setCurrent(roots);

  const PrinterDriverKind qtr(PrinterDriverKind::Kind::quadToneRIP);
  // Only Warm gives a path: "-" stands for no curve, and a name that climbs out with "../" is
  // refused instead of being joined to the folder.
  EXPECT_EQ(PrintRenderPool::curveFiles(qtr, "P800",
                                        printInfo("p", {{"ripCurve1", std::string("Warm")},
                                                        {"ripCurve2", std::string("-")},
                                                        {"ripCurve3", std::string("../../etc/passwd")}})),
            (std::vector<fs::path>{tree.curveFolder("P800") / "Warm.quad"}));
  // An empty first slot doesn't end the search. Slots 2 and 3 are still read, and the paths keep
  // the order of the slots.
  EXPECT_EQ(PrintRenderPool::curveFiles(qtr, "P800",
                                        printInfo("p", {{"ripCurve1", std::string("")},
                                                        {"ripCurve2", std::string("Cool")},
                                                        {"ripCurve3", std::string("Neutral")}})),
            (std::vector<fs::path>{tree.curveFolder("P800") / "Cool.quad", tree.curveFolder("P800") / "Neutral.quad"}));
  // Here the curve name is fine but the queue name is not: ".." would move the curve folder itself
  // one level up, so the answer is empty.
  EXPECT_TRUE(PrintRenderPool::curveFiles(qtr, "..", printInfo("p", {{"ripCurve1", std::string("Warm")}})).empty());

  const PrinterDriverKind sorvane(PrinterDriverKind::Kind::sorvaneRIP);
  // This driver names one curve set in place of numbered slots, and "None" is its way to say there
  // is no file.
  EXPECT_TRUE(PrintRenderPool::curveFiles(sorvane, "P900", printInfo("p", {{"SorvaneCurveSet", std::string("None")}}))
                  .empty());
  // A number where a name is expected counts as no curve set; it is not turned into a file called
  // 3.
  EXPECT_TRUE(PrintRenderPool::curveFiles(sorvane, "P900", printInfo("p", {{"SorvaneCurveSet", 3.0}})).empty());
  EXPECT_EQ(PrintRenderPool::curveFiles(sorvane, "P900", printInfo("p", {{"SorvaneCurveSet", std::string("Matte")}})),
            (std::vector<fs::path>{roots.sorvaneRIP / "Curves/P900/Matte.sorvanecurves"}));
  // A default-built kind is neither of the two RIPs, so even a filled ripCurve1 is ignored.
  EXPECT_TRUE(PrintRenderPool::curveFiles(PrinterDriverKind(), "P900", printInfo("p", {{"ripCurve1", std::string("W")}}))
                  .empty());
}

// A QuadToneRIP queue on the rig whose filter is a stand-in: it records its
// argv and PPD/PRINTER/TMPDIR, reads the raster's sync word, drains its input
// and answers as the mode file says.
class PipelineRig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two queues on purpose: qtr has a PPD that makes it a RIP queue, plain has one that must not
    // give a target.
    rig_.addFileQueue("qtr", "qtr-like.ppd");
    rig_.addFileQueue("plain", "velinor-keep.ppd");
    platform::DriverRoots roots = platform::DriverRoots::current();
    // target() finds a queue's PPD through the driver roots, so they have to point at the rig's
    // own server folder.
    roots.cupsPPDFolder = rig_.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    const std::string dir = home().string();
    // The words are written with a NUL after each because a title may itself hold newlines and
    // quotes. Reading the input to its end lets the converter finish writing before the script
    // answers. The mode file is read on each run, so mode() has to come first: with no known mode
    // nothing is written to the stream.
    platform::writeFileAtomically(
        tree_.root() / "filter/quadtoneprint",
        "#!/bin/sh\n"
        "{ for w in \"$@\"; do printf '%s\\0' \"$w\"; done;"
        " printf 'PPD=%s\\0PRINTER=%s\\0TMPDIR=%s\\0' \"$PPD\" \"$PRINTER\" \"$TMPDIR\"; } > '" + dir + "/rip.argv'\n"
        "sync=$(dd bs=4 count=1 2>/dev/null)\n"
        "cat > /dev/null\n"
        "case \"$(cat '" + dir + "/rip.mode')\" in\n"
        "  stream) printf 'QTR stream sync=%s\\n' \"$sync\" ;;\n"
        "  error) echo 'DEBUG: starting' >&2; printf 'ERROR:  Paper is too wide for this printer \\t\\n' >&2 ;;\n"
        "  error3) echo 'ERROR: no ink' >&2; exit 3 ;;\n"
        "  exit3) echo 'INFO: bad' >&2; exit 3 ;;\n"
        "  nothing) ;;\n"
        "esac\n");
    ::chmod((tree_.root() / "filter/quadtoneprint").c_str(), 0755);
    // One blank Letter page. It has no cross-reference table, so the reader has to find the
    // objects by itself.
    platform::writeFileAtomically(pdf(),
                                  "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 "
                                  "R]/Count 1>>endobj 3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>endobj\n"
                                  "trailer<</Root 1 0 R>>\n%%EOF\n");
  }

  static fs::path home() { return testsupport::temporaryHome(); }
  static fs::path pdf() { return home() / "job-7.pdf"; }
  static fs::path stream() { return home() / "job-7.prn"; }
  static fs::path tmp() { return home() / "cache/tmp"; }
  static void mode(const std::string& text) { platform::writeFileAtomically(home() / "rip.mode", text); }
  // Splits the script's record at its NULs and relies on each word ending in one. For the five
  // bytes a, NUL, b, c, NUL it takes "a" from 0 to 1, goes on at 2, takes "bc" up to 4 and stops
  // at 5, the size. An empty argument stays in the list as an empty word.
  static std::vector<std::string> recorded() {
    std::vector<std::string> words;
    const std::string text = platform::readFileText(home() / "rip.argv");
    for (std::size_t start = 0; start < text.size();) {
      const auto nul = text.find('\0', start);
      words.push_back(text.substr(start, nul - start));
      start = nul + 1;
    }
    return words;
  }
  // The options come from info_ and not from the target, so a test may alter a copy of the target,
  // such as its filter path, without changing the options. Job number 7 shows up again as the
  // filter's first argument.
  PrintRenderPool::PipelineOutcome run(const PrintRenderPool::Target& target, const std::string& title = "Sheet") {
    return PrintRenderPool::runPipeline(pdf(), stream(), PrintRenderPool::mediaOptions(info_), target, 7, title,
                                        tmp());
  }

  // Both are built before SetUp runs, which adds queues to the rig and writes the filter into the
  // tree.
  testsupport::CupsRig rig_;
  testsupport::QuadToneRIPFixtureTree tree_;
  platform::PrintInfo info_ = printInfo("qtr", {{"ColorModel", std::string("Gray")},
                                                {"ripCurve1", std::string("Warm")},
                                                {"ripCurve2", std::string("-")}});
};

TEST_F(PipelineRig, TargetNeedsAnInstalledRIPQueueWithItsPPDAndFilter) {
  const auto target = PrintRenderPool::target(info_);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->kind.kind, PrinterDriverKind::Kind::quadToneRIP);
  EXPECT_EQ(target->queueID, "qtr");
  EXPECT_EQ(target->filterURL, tree_.root() / "filter/quadtoneprint");
  // The PPD is checked by its text, which shows that it really is the one installed for this
  // queue.
  EXPECT_NE(platform::readFileText(target->ppdURL).find("QuadToneRIP Like"), std::string::npos);

  // The first queue exists but is no RIP queue; the second does not exist. Both give no target
  // rather than an error.
  EXPECT_FALSE(PrintRenderPool::target(printInfo("plain")));
  EXPECT_FALSE(PrintRenderPool::target(printInfo("no-such-printer")));

  auto& defaults = platform::UserDefaults::standard();
  // Off, on, then removed: a missing key counts as on. The removal also keeps the setting from
  // reaching later tests.
  defaults.setBool(PrintRenderPool::quadToneRIPKey, false);
  EXPECT_FALSE(PrintRenderPool::target(info_));
  defaults.setBool(PrintRenderPool::quadToneRIPKey, true);
  EXPECT_TRUE(PrintRenderPool::target(info_));
  defaults.remove(PrintRenderPool::quadToneRIPKey);
  EXPECT_TRUE(PrintRenderPool::target(info_));

  ::chmod((tree_.root() / "filter/quadtoneprint").c_str(), 0644);
  // With mode 0644 the filter file is still there but can't be executed, and that is enough to
  // lose the target.
  EXPECT_FALSE(PrintRenderPool::target(info_));
}

TEST_F(PipelineRig, RenderKeyChangesWithEverythingTheStreamDependsOn) {
  const auto target = PrintRenderPool::target(info_);
  ASSERT_TRUE(target);
  using app::PixelColorMode;
  // Eight bits and grey are the fixed starting point, so each comparison below changes one thing
  // only.
  const auto key = [&](const platform::PrintInfo& info, int bits = 8, PixelColorMode mode = PixelColorMode::grayGamma22) {
    return PrintRenderPool::renderKey(*target, info, bits, mode);
  };
  // A missing curve file still gives its line.
  const std::string missing = key(info_);
  // 64 lower-case hex digits, which is 32 bytes.
  ASSERT_EQ(missing.size(), 64u);
  EXPECT_EQ(missing.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Asking twice gives the same key, so nothing like the time of the call goes into it. Without
  // that no stored stream could be matched again.
  EXPECT_EQ(key(info_), missing);

  // The ticket stays the same and only the file appears on disk, so the key must cover the state
  // of the curve file and not just its name.
  tree_.addCurve("qtr", "Warm.quad", "curve one");
  const std::string present = key(info_);
  EXPECT_NE(present, missing);
  EXPECT_EQ(key(info_), present);
  // Replaced within the same second, same size: the nanoseconds tell.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Both texts are nine bytes long, so the size can't tell them apart. The short sleep keeps the
  // two writes from getting the same modification time.
  tree_.addCurve("qtr", "Warm.quad", "curve two");
  const std::string replaced = key(info_);
  EXPECT_NE(replaced, present);

  // From here on the key with the replaced curve is the one to compare with, as the older two
  // belong to a file state that is gone.
  EXPECT_NE(key(info_, 16), replaced);
  EXPECT_NE(key(info_, 8, PixelColorMode::unmanagedDeviceRGB), replaced);
  auto other = info_;
  other.paperSize = {595, 842};
  EXPECT_NE(key(other), replaced);
  other = info_;
  other.printSettings["Resolution"] = std::string("2880");
  EXPECT_NE(key(other), replaced);
  // Settings that are not options, and a "-" curve, are not part of it.
  other = info_;
  // mediaOptions drops both entries, one for the space in its value and one for the dot in its
  // name. They never reach the filter, so they must not make a finished stream useless.
  other.printSettings["Spaced"] = std::string("a b");
  other.printSettings["ink.limit"] = std::string("80");
  EXPECT_EQ(key(other), replaced);
}

TEST_F(PipelineRig, RealConverterFeedsTheRIPWhichAnswersAsTold) {
  const auto target = PrintRenderPool::target(info_);
  ASSERT_TRUE(target);
  // The filter's second argument is the user name. It is looked up here from the effective user
  // id, so the expected value doesn't hang on environment variables.
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_TRUE(user);

  mode("stream");
  // Quotes, a newline and a semicolon would break apart or run as commands if a shell ever saw the
  // title. It has to arrive as one unchanged argument.
  const std::string title = "Sheet \"one\"\nsecond line; rm -rf /";
  EXPECT_TRUE(run(*target, title).done());
  const std::string written = platform::readFileText(stream());
  // The first four bytes of CUPS raster tell its version and byte order, so 2 or 3 may come,
  // forwards or reversed. Any of them shows that the filter was fed raster and not the PDF.
  EXPECT_TRUE(written == "QTR stream sync=RaS2\n" || written == "QTR stream sync=RaS3\n" ||
              written == "QTR stream sync=3SaR\n" || written == "QTR stream sync=2SaR\n")
      << written;
  // These are the arguments of a CUPS filter: job, user, title, copies and options. There is no
  // sixth one with a file name, since the raster comes on standard input. The last three words are
  // the environment the script saw.
  EXPECT_EQ(recorded(), (std::vector<std::string>{"7", user->pw_name, title, "1",
                                                  "ColorModel=Gray media=Custom.612x792 ripCurve1=Warm ripCurve2=-",
                                                  "PPD=" + target->ppdURL.string(), "PRINTER=qtr",
                                                  "TMPDIR=" + tmp().string()}));
  EXPECT_TRUE(fs::is_directory(tmp()));
  EXPECT_TRUE(fs::exists(pdf())) << "the pipeline deletes nothing";

  struct Case {
    std::string mode;
    PrintRenderPool::PipelineOutcome outcome;
  };
  // The flag tells whether the job may still print the normal way. An ERROR line is the RIP's own
  // refusal, so it is false, even when the script exits 0 as in "error"; in "error3" the line also
  // wins over the exit code. The text loses its prefix and the blanks and tab around it. A bare
  // exit code or an empty stream gives no such reason, so the flag is true.
  for (const Case& c : std::vector<Case>{
           {"error", {std::string("Paper is too wide for this printer"), false}},
           {"error3", {std::string("no ink"), false}},
           {"exit3", {std::string("the RIP filter exited 3"), true}},
           {"nothing", {std::string("the RIP produced an empty stream"), true}},
       }) {
    mode(c.mode);
    EXPECT_EQ(run(*target), c.outcome) << c.mode;
  }

  // A sheet the converter cannot read: its last line that is not DEBUG.
  mode("stream");
  platform::writeFileAtomically(pdf(), "not a PDF at all\n");
  const auto broken = run(*target);
  ASSERT_TRUE(broken.message);
  EXPECT_TRUE(broken.fallback);
  // Only the start can be compared, because the exit status and the converter's own words follow
  // it.
  EXPECT_EQ(broken.message->rfind("page-to-raster stage failed (", 0), 0u) << *broken.message;
  EXPECT_EQ(broken.message->find(") DEBUG"), std::string::npos) << *broken.message;

  // The stream file cannot be made; the filter cannot start.
  EXPECT_EQ(PrintRenderPool::runPipeline(pdf(), home() / "none/job-7.prn", {}, *target, 7, "t", tmp()),
            (PrintRenderPool::PipelineOutcome{std::string("could not create the stream file"), true}));
  // Only the filter path changes in this copy; the PDF and stream paths are usable, so the failure
  // must come from starting the filter.
  auto gone = *target;
  gone.filterURL = home() / "no-such-filter";
  const auto notStarted = PrintRenderPool::runPipeline(pdf(), stream(), {}, gone, 7, "t", tmp());
  ASSERT_TRUE(notStarted.message);
  EXPECT_EQ(notStarted.message->rfind("could not start the render: ", 0), 0u);
  EXPECT_TRUE(notStarted.fallback);
  // A missing file counts as zero bytes and doesn't throw, so a caller can treat missing and empty
  // alike.
  EXPECT_EQ(PrintRenderPool::fileSize(home() / "no-such-file"), 0u);
}

// The pool's own sheet-to-PDF step with the batch queue on: a queued job is
// rendered, drawn into a Letter PDF, run through real cupsfilter into the
// stand-in RIP, and its stream is what the worker is handed.
TEST_F(PipelineRig, QueuedJobBecomesRenderedFromItsSheetPDF) {
  mode("stream");
  app::SorvaneStore store;
  store.configure("Velinor", home() / "store.sqlite");
  const auto database = store.requireDatabase();
  app::PrintJobStore jobs(database);

  platform::Bitmap bitmap;
  bitmap.width = 300;
  bitmap.height = 200;
  bitmap.format = platform::PixelFormat::rgb8;
  // 300 x 200 pixels with three one-byte channels make 180,000 bytes, all of the same dark grey.
  bitmap.data.assign(300 * 200 * 3, 40);
  const fs::path file = home() / "Plate.tif";
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::tiff;
  platform::writeImageFile(bitmap, file, options);
  app::SourceImageCache cache(1600);
  ASSERT_TRUE(cache.entry(file));
  app::SheetDocument sheet;
  sheet.layout.paperSize = {612, 792};
  sheet.layout.use16BitOutput = false;
  // The picture starts 72 points, one inch, from the edges and is 300 x 200 points, so it ends at
  // 372 and 272, well inside the 612 x 792 page.
  sheet.images = {app::PlacedImage(app::UUID::random(), file, app::Rect{72, 72, 300, 200})};
  auto [record, rows] = app::PrintJobCapture::makeJob(sheet, info_, "Velinor", "queued", cache);
  const auto id = *jobs.insert(record, rows).id;
  // The job needs its row before it can be queued, since enqueue works by the id that insert gave.
  jobs.enqueue(id, false);

  fs::create_directories(home() / "cache");
  // Starting from the default services keeps the real target, key and pipeline; only the
  // surroundings of the test are replaced below.
  auto services = PrintRenderPool::defaultServices();
  services.database = [database] { return database; };
  services.batchQueue = [] { return true; };
  services.cacheFolder = [] { return std::optional<fs::path>(home() / "cache"); };
  services.renderPDF = &app::QueuedSheetPrinting::writePDF;
  // Taken out before the field is overwritten, so that the wrapper can pass the call on to it.
  const auto realPipeline = services.pipeline;
  services.pipeline = [realPipeline](const fs::path& pdf, const fs::path& stream, const std::vector<std::string>& o,
                                     const PrintRenderPool::Target& t, std::int64_t job, const std::string& title,
                                     const fs::path& tmp) {
    // The pool deletes the sheet's PDF after the render, so a copy is kept here for pdfinfo to
    // look at later.
    fs::copy_file(pdf, home() / "seen.pdf", fs::copy_options::overwrite_existing);
    return realPipeline(pdf, stream, o, t, job, title, tmp);
  };
  PrintRenderPool pool(services);
  pool.kick();
  pool.waitUntilIdle();

  const auto rendered = *jobs.job(id);
  // A failure here prints the stored render error, which is the quickest way to see which stage
  // gave up.
  ASSERT_EQ(rendered.renderState.value_or(""), "rendered") << rendered.renderError.value_or("");
  ASSERT_TRUE(rendered.renderStreamPath);
  EXPECT_EQ(platform::readFileText(*rendered.renderStreamPath).rfind("QTR stream sync=", 0), 0u);
  EXPECT_FALSE(fs::exists(home() / "cache" / ("job-" + std::to_string(id) + ".pdf")));
  // The C locale keeps pdfinfo's labels in the form compared below, and the time limit of 30
  // seconds stops a hanging tool from blocking the test.
  const auto pdfinfo = platform::runProcess(
      {"/usr/bin/pdfinfo", {(home() / "seen.pdf").string()}, platform::cLocaleEnvironment(), false,
       std::chrono::milliseconds(30000)});
  EXPECT_NE(pdfinfo.standardOutput.find("\nPages:           1\n"), std::string::npos) << pdfinfo.standardOutput;
  EXPECT_NE(pdfinfo.standardOutput.find("\nPage size:       612 x 792 pts"), std::string::npos) << pdfinfo.standardOutput;

  // Ticket and document are rebuilt from the stored row, not taken from info_ and sheet. The ready
  // answer therefore also shows that a job read back from the store still fits the stream rendered
  // for it.
  const auto ticket = app::PrintJobCapture::printInfo(rendered);
  ASSERT_TRUE(ticket);
  const auto document = app::PrintJobCapture::document(rendered, jobs.images(id), *ticket);
  ASSERT_TRUE(document);
  EXPECT_EQ(pool.disposition(rendered, *ticket, *document),
            PrintRenderPool::Disposition::ready(*rendered.renderStreamPath, "qtr"));
}

}  // namespace
