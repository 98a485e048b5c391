/*
 * Takes measurement files from disk or memory through loading, format recognition and reading, and
 * checks both the resulting state and the alerts the user sees. A processor picks its reader by
 * the file's extension and first line, may first ask whether the file suits the screen, and then
 * fills its parser and measurements or sets its loading error. One scripted presenter per test
 * answers and records the alerts, so their counts add up across the processors in that test. The
 * last part reads files with a false reading count in a child process to measure the memory used.
 */
#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/DensityMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"
#include "shared/measurement/ChartReferenceFile.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace app;
using measurementwindows_test::fileOf;
using measurementwindows_test::fixture;
using measurementwindows_test::sharedFixture;
using shared::MeasurementDataUsage;

namespace {

// Writes down which screen was asked for and the file's name, in call order. It dereferences the
// name, so a routed file must have one.
struct RecordingRouter : MeasurementWindowRouter {
  std::vector<std::string> calls;
  void openInMultiChannelLinearization(const MeasurementFile& f) override { calls.push_back("multi " + *f.filename); }
  void openInAdvancedTonerProfileCreation(const MeasurementFile& f) override { calls.push_back("toner " + *f.filename); }
  void openInCustomCurveCreation(const MeasurementFile& f) override { calls.push_back("custom " + *f.filename); }
  void openInSingleChannelLinearization(const MeasurementFile& f) override { calls.push_back("single " + *f.filename); }
};

// Each test gets a fresh presenter, router and processor. The processor is declared last because
// it is built from the addresses of the other two.
class MeasurementDataFileProcessing : public ::testing::Test {
 protected:
  // A failed load is reported as a test failure but still returns an empty file, so the test
  // carries on instead of dereferencing nothing. Alerts raised while loading land in the same
  // presenter as those of the processor.
  MeasurementFile load(const std::filesystem::path& path) {
    auto file = loadMeasurementFile(path, MeasurementAlerts(&presenter));
    EXPECT_TRUE(file) << path;
    return file.value_or(MeasurementFile{});
  }
  platform::ScriptedPresenter presenter;
  RecordingRouter router;
  MeasurementDataFileProcessor processor{MeasurementAlerts(&presenter), &router};
};

const std::string screenWarning = "Measurement File May Be for a Different Screen";

}  // namespace

TEST_F(MeasurementDataFileProcessing, ReadsAWedgeByItsFirstLine) {
  processor.process(load(sharedFixture("wedge21x2.ti3")), MeasurementDataUsage::Correction);
  EXPECT_FALSE(processor.measurementDataLoadingError);
  ASSERT_TRUE(processor.parser);
  EXPECT_NE(dynamic_cast<shared::ArgyllCIELab*>(processor.parser.get()), nullptr);
  ASSERT_TRUE(processor.rawMeasurements);
  // Two passes over 21 steps come out as one value per step, not as 42 readings.
  EXPECT_EQ(processor.rawMeasurements->size(), 21u);
  // Right after reading, both lists are the same.
  EXPECT_EQ(processor.rawMeasurements, processor.originalMeasurements);
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST_F(MeasurementDataFileProcessing, WrongScreenWarning) {
  const auto file = load(fixture("four-ink-wedge.txt"));
  // The answer is scripted before process(), because the alert is put up and answered inside that
  // call.
  presenter.answerAlert("Load Anyway");
  processor.process(file, MeasurementDataUsage::Correction);
  auto shown = presenter.alertsShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].messageText, screenWarning);
  EXPECT_EQ(shown[0].informativeText,
            "This file looks like 4 channels \u00D7 21 steps, but this screen expects a single-channel neutral "
            "linearization chart.\n\nLoading it anyway will probably produce incorrect results or fail downstream.");
  // The offer to open the file elsewhere appears because this processor was given a router and the
  // four channels point to a screen that suits them.
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Open in Multi-Channel Linearization", "Cancel", "Load Anyway"}));
  EXPECT_FALSE(processor.measurementDataLoadingError);
  EXPECT_TRUE(processor.parser);

  MeasurementDataFileProcessor cancelled{MeasurementAlerts(&presenter), &router};
  presenter.answerAlert("Cancel");
  cancelled.process(file, MeasurementDataUsage::Correction);
  // Cancelling counts as not loaded: the error flag is set and no reader is kept, so a caller
  // needs to check only one state.
  EXPECT_TRUE(cancelled.measurementDataLoadingError);
  EXPECT_FALSE(cancelled.parser);

  MeasurementDataFileProcessor routed{MeasurementAlerts(&presenter), &router};
  presenter.answerAlert("Open in Multi-Channel Linearization");
  routed.process(file, MeasurementDataUsage::Correction);
  // For this screen, handing the file to another one ends just like cancelling; the router call is
  // the one difference.
  EXPECT_TRUE(routed.measurementDataLoadingError);
  EXPECT_FALSE(routed.parser);
  // One call, from the routed processor alone, with the bare file name and not the path it was
  // loaded from.
  EXPECT_EQ(router.calls, std::vector<std::string>{"multi four-ink-wedge.txt"});

  // Partitioning takes it without a word; so does the calibration-target
  // usage, whose reading then fails as the file is no target.
  MeasurementDataFileProcessor partitioning{MeasurementAlerts(&presenter)};
  partitioning.process(file, MeasurementDataUsage::Partitioning);
  EXPECT_FALSE(partitioning.measurementDataLoadingError);
  MeasurementDataFileProcessor target{MeasurementAlerts(&presenter)};
  target.process(file, MeasurementDataUsage::SorvaneDN86x3);
  // One alert for each of the three Correction runs above; the two later usages added none.
  EXPECT_EQ(presenter.alertsShown().size(), 3u);
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(MeasurementDataFileProcessing, InkSeparationByNamesAsksWithoutOtherScreen) {
  std::string text = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t84\nBEGIN_DATA\n";
  // Rows A to U are the steps and columns 1 to 4 the inks. Across a row lightness falls by 10 (A1
  // is 80, A4 is 50) and down a column by 3, so the 84 names describe several inks measured at
  // each step.
  for (int row = 0; row < 21; ++row)
    for (int column = 1; column <= 4; ++column)
      text += std::string(1, static_cast<char>('A' + row)) + std::to_string(column) + "\t" +
              std::to_string(90 - row * 3 - column * 10) + "\t0\t0\n";
  text += "END_DATA";
  presenter.answerAlert("Cancel");
  processor.process(fileOf("inks.txt", text), MeasurementDataUsage::Correction);
  const auto shown = presenter.alertsShown();
  ASSERT_EQ(shown.size(), 1u);
  // This processor has a router as well, but names alone do not single out another screen, so the
  // button for opening it there is missing.
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Cancel", "Load Anyway"}));
  EXPECT_NE(shown[0].informativeText.find("an ink separation (multiple inks per step)"), std::string::npos);
  EXPECT_TRUE(processor.measurementDataLoadingError);
}

TEST_F(MeasurementDataFileProcessing, SingleDeviceSampleIsReadWithoutWarning) {
  // One reading with a GRAY device value is too little to look like a wrong chart, and it must not
  // be refused for its size either.
  processor.process(fileOf("one.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tGRAY\tLAB_L\tLAB_A\tLAB_B\n"
                                      "END_DATA_FORMAT\nNUMBER_OF_SETS\t1\nBEGIN_DATA\n1\t0\t95\t0\t0\nEND_DATA"),
                    MeasurementDataUsage::Partitioning);
  EXPECT_FALSE(processor.measurementDataLoadingError);
  EXPECT_TRUE(presenter.alertsShown().empty());
}

// A format we recognise but cannot read says so (the failure flag alone would
// leave the user without a word), and keeps the processor as it was.
TEST_F(MeasurementDataFileProcessing, RecognisedFormatWithoutReaderShowsTheFailureAlert) {
  for (const char* line : {"Name\tL", "BEGIN_DATA_FORMAT", "QTR-Linearize-Data", "QTR-Create-ICC"}) {
    // A new processor each time, so that an error or parser left from one line cannot decide the
    // result for the next.
    MeasurementDataFileProcessor fresh{MeasurementAlerts(&presenter)};
    fresh.process(fileOf("x.txt", std::string(line) + "\n1\t2"), MeasurementDataUsage::Correction);
    EXPECT_TRUE(fresh.measurementDataLoadingError) << line;
    EXPECT_FALSE(fresh.parser) << line;
    EXPECT_FALSE(fresh.rawMeasurements) << line;
  }
  const auto shown = presenter.alertsShown();
  // One alert per line and no second one from another layer.
  ASSERT_EQ(shown.size(), 4u);
  for (const auto& alert : shown) {
    EXPECT_EQ(alert.messageText, "Failed to Load Measurement Data");
    EXPECT_EQ(alert.informativeText.rfind("Please check the measurement data format", 0), 0u);
  }
  // An unrecognised line has its own alert only; no lines, the generic one.
  MeasurementDataFileProcessor other{MeasurementAlerts(&presenter)};
  other.process(fileOf("x.txt", "hello"), MeasurementDataUsage::Correction);
  other.process(MeasurementFile{}, MeasurementDataUsage::Correction);
  const auto later = presenter.alertsShown();
  // The four above plus one for each call here. The fifth quotes the line that was not recognised;
  // the sixth belongs to a file without lines, which has nothing to quote.
  ASSERT_EQ(later.size(), 6u);
  EXPECT_EQ(later[4].informativeText.rfind("The first line of the file is \u201Chello\u201D", 0), 0u);
  EXPECT_EQ(later[5].informativeText.rfind("Please check", 0), 0u);
  EXPECT_TRUE(other.measurementDataLoadingError);
}

TEST_F(MeasurementDataFileProcessing, AppReadersByLabel) {
  processor.process(load(fixture("wedge21-m0.cmxf")), MeasurementDataUsage::Correction);
  EXPECT_NE(dynamic_cast<CMXFMeasurementFile*>(processor.parser.get()), nullptr);
  // The parser is checked by its dynamic type, as the processor holds it through a base pointer.
  EXPECT_EQ(processor.rawMeasurements->size(), 21u);

  // .cmxf is read as CxF whatever its first line.
  MeasurementDataFileProcessor byName{MeasurementAlerts(&presenter)};
  // The first line alone would choose the CGATS reader, but the extension wins. The CxF reader
  // then finds no measurements, which sets the error flag without an alert, as the empty list at
  // the end of this test confirms.
  byName.process(fileOf("x.cmxf", "CGATS.17\n<CxF/>"), MeasurementDataUsage::Correction);
  EXPECT_TRUE(byName.measurementDataLoadingError);
  EXPECT_FALSE(byName.parser);

  MeasurementDataFileProcessor density{MeasurementAlerts(&presenter)};
  density.process(load(fixture("density-cp1252.txt")), MeasurementDataUsage::Correction);
  EXPECT_NE(dynamic_cast<DensityMeasurementFile*>(density.parser.get()), nullptr);
  EXPECT_EQ(density.rawMeasurements->size(), 3u);
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST_F(MeasurementDataFileProcessing, RegroupsByReferenceOrLightness) {
  // Regrouping before any file was read has no parser to work on: it ends in the error flag and no
  // measurements, not in a crash.
  MeasurementDataFileProcessor untouched{MeasurementAlerts(&presenter)};
  untouched.groupByLightness();
  untouched.applyChartReference({{"A1", 0}});
  EXPECT_TRUE(untouched.measurementDataLoadingError);
  EXPECT_FALSE(untouched.rawMeasurements);

  // Two passes named A1...A21 and B1...B21: each row holds the whole wedge,
  // so the names look like an ink separation and the user is asked.
  const auto named = load(sharedFixture("wedge21x2-named.ti3"));
  presenter.answerAlert("Load Anyway");
  processor.process(named, MeasurementDataUsage::Correction);
  // Stops the test here on failure, since the lines below dereference the parser.
  ASSERT_FALSE(processor.measurementDataLoadingError);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, screenWarning);
  // As after an unsure grouping, the readings wait for the reference.
  processor.parser->pendingLocatedSamples = processor.parser->allLocatedSamples;
  processor.parser->requiresReferenceSelection = true;
  // The reference gives a device value for each patch name. With it, A1 and B1 can be recognised
  // as the same step in two passes, and 42 readings become 21.
  const auto reference = shared::ChartReferenceFile::load(sharedFixture("wedge21x2.ti2"));
  processor.applyChartReference(reference.deviceByName);
  EXPECT_FALSE(processor.requiresReferenceSelection);
  ASSERT_TRUE(processor.rawMeasurements);
  EXPECT_EQ(processor.rawMeasurements->size(), 21u);
  // Regrouping replaces the original list too, so a later return to the original does not bring
  // back the earlier grouping.
  EXPECT_EQ(processor.rawMeasurements, processor.originalMeasurements);
  // Each step must be strictly darker than the one before it, which shows that the steps are in
  // order and that no step appears twice.
  for (std::size_t i = 1; i < processor.rawMeasurements->size(); ++i)
    EXPECT_LT((*processor.rawMeasurements)[i].L, (*processor.rawMeasurements)[i - 1].L) << i;

  MeasurementDataFileProcessor byLightness{MeasurementAlerts(&presenter)};
  presenter.answerAlert("Load Anyway");
  byLightness.process(named, MeasurementDataUsage::Correction);
  // This path has no reference: the pending readings are paired by their lightness alone, and the
  // same 21 steps must come out.
  byLightness.parser->pendingLocatedSamples = byLightness.parser->allLocatedSamples;
  byLightness.requiresReferenceSelection = true;
  byLightness.groupByLightness();
  EXPECT_FALSE(byLightness.requiresReferenceSelection);
  EXPECT_EQ(byLightness.rawMeasurements->size(), 21u);
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(MeasurementDataFileProcessing, ReadsAsCalibrationTargetByFirstLine) {
  using Reader = std::optional<CalibrationTargetReader>;
  // The content decides between the CGATS and Argyll readers: a .ti3 file starting with CGATS.17
  // gets the CGATS one, and a .txt starting with CTI3 the Argyll one. The function is static and
  // needs neither a presenter nor a processor.
  const Reader cgats = MeasurementDataFileProcessor::readAsCalibrationTarget(fileOf("a.ti3", "CGATS.17"));
  ASSERT_TRUE(cgats);
  EXPECT_NE(dynamic_cast<shared::CgatsCIELab*>(cgats->data.get()), nullptr);
  // The reader comes back already set to the target usage, not to Correction.
  EXPECT_EQ(cgats->data->usage, MeasurementDataUsage::SorvaneDN86x3);
  EXPECT_TRUE(cgats->data->measuredLab.empty());  // not read yet
  const Reader argyll = MeasurementDataFileProcessor::readAsCalibrationTarget(fileOf("a.txt", "CTI3"));
  ASSERT_TRUE(argyll);
  EXPECT_NE(dynamic_cast<shared::ArgyllCIELab*>(argyll->data.get()), nullptr);
  const Reader tool = MeasurementDataFileProcessor::readAsCalibrationTarget(fileOf("a.csv", "GRAY,L"));
  ASSERT_TRUE(tool);
  EXPECT_NE(dynamic_cast<shared::DataToolCIELabFile*>(tool->data.get()), nullptr);
  // CxF has no target reader, and a file without lines has no first line to go by; both give an
  // empty optional.
  EXPECT_FALSE(MeasurementDataFileProcessor::readAsCalibrationTarget(fileOf("a.cmxf", "<CxF/>")));
  EXPECT_FALSE(MeasurementDataFileProcessor::readAsCalibrationTarget(MeasurementFile{}));
}

TEST_F(MeasurementDataFileProcessing, BadInputEndsInAnAlertOrAnEmptyReading) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    // Whether loading yields a file at all. Binary text does load, and is refused only when it is
    // processed.
    bool loads;
  };
  // Strings with zero bytes carry an explicit length, as a plain literal would end at the first
  // zero. The UTF-16 literal is split in two because the C after \xFE would otherwise be taken as
  // another hex digit.
  const std::vector<Case> cases{
      {"empty", "a.txt", "", false},
      {"UTF-16 mark, odd length", "a.txt", "\xFF\xFE" "C\0G\0A", false},
      {"binary", "a.txt", std::string("\x00\x01\x02\xFF\xFE\x80\x00\x00\x9D", 9), true},
      {"10 MB first line", "a.txt", std::string(10 << 20, '#') + "\n1", true},
      {"binary CxF", "a.cmxf", std::string("\x89PNG\r\n\x1A\n\x00\x00", 10), true},
  };
  for (const auto& c : cases) {
    const auto path = std::filesystem::current_path() / c.name;
    // The cases go through a real file, so decoding is tested too. Cases with the same name
    // overwrite each other's file.
    platform::writeFileAtomically(path, platform::asBytes(c.bytes));
    // The presenter is shared by all the cases, so each one is judged by how many alerts it adds.
    const auto before = presenter.alertsShown().size();
    const auto file = loadMeasurementFile(path, MeasurementAlerts(&presenter));
    EXPECT_EQ(file.has_value(), c.loads) << c.what;
    // A file that did not load has already raised its alert; one that did must fail in the
    // processor instead. Either way the user is told once.
    if (file) {
      MeasurementDataFileProcessor fresh{MeasurementAlerts(&presenter)};
      fresh.process(*file, MeasurementDataUsage::Correction);
      EXPECT_TRUE(fresh.measurementDataLoadingError) << c.what;
      EXPECT_FALSE(fresh.parser) << c.what;
    }
    const auto shown = presenter.alertsShown();
    if (std::string(c.name) != "a.cmxf") {
      ASSERT_EQ(shown.size(), before + 1) << c.what;
      EXPECT_EQ(shown.back().messageText, "Failed to Load Measurement Data") << c.what;
      // A first line of 10 MB must not be quoted whole in the alert.
      EXPECT_LT(shown.back().informativeText.size(), 2000u) << c.what;
    } else {
      EXPECT_EQ(shown.size(), before) << c.what;  // CxF that reads nothing is an empty reading
    }
  }
}

namespace {

// A line of /proc/self/status ("VmRSS", "VmHWM") in kilobytes.
long statusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  // The key must start the line and be followed by a colon, so a longer key with the same
  // beginning does not match. strtol skips the blanks before the number and stops at the unit
  // after it. A missing key gives -1.
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

}  // namespace

// A process of its own, so that its peak memory is the reading's: opens the
// file named by VELINOR_TEST_MEASUREMENT as the linearization window does and
// prints how far its resident memory rose above where it stood, and the alert.
VELINOR_TEST_CHILD(readMeasurementForItsPeak) {
  const char* path = std::getenv("VELINOR_TEST_MEASUREMENT");
  // The exit codes tell the parent where it stopped: 2 without a path, 3 when the file did not
  // load, 0 after a reading, whether or not it was refused.
  if (!path) return 2;
  platform::ScriptedPresenter presenter;
  presenter.answerAlert("OK");
  const auto file = loadMeasurementFile(path, MeasurementAlerts(&presenter));
  if (!file) return 3;
  MeasurementDataFileProcessor processor{MeasurementAlerts(&presenter)};
  // Taken after the file is loaded, so its text belongs to the starting level and the rise is that
  // of the reading.
  const long before = statusKilobytes("VmRSS");
  // From here the peak (VmHWM) is this reading's.
  std::ofstream("/proc/self/clear_refs") << "5";
  // The temporary stream above is flushed and closed at the end of its statement, so the peak is
  // already reset when the reading starts.
  processor.process(*file, MeasurementDataUsage::Correction);
  // The parent searches for "rose " and reads the number behind it, so this wording and the parser
  // there must change together.
  std::printf("rose %ld kB\n", statusKilobytes("VmHWM") - before);
  for (const auto& alert : presenter.alertsShown())
    std::printf("%s: %s\n", alert.messageText.c_str(), alert.informativeText.c_str());
  return 0;
}

// 100 readings whose NUMBER_OF_SETS claims four billion, the block cut or
// ended: refused with the reader's reason, or read at their device values,
// at the cost of what the file holds.
TEST(MeasurementReadingCost, ACountOfBillionsCostsWhatTheFileHolds) {
  std::string cgatsRows, ti3Rows;
  // Lightness falls from 95.00 to 15.80 over the 100 rows. The ti3 rows also carry a device value
  // from 0 to 99, which the CGATS rows lack; that is why one complete file can be read and the
  // other cannot.
  for (int i = 0; i < 100; ++i) {
    const auto L = platform::formatC("%.2f", 95 - 0.8 * i);
    cgatsRows += std::to_string(i + 1) + "\t" + L + "\t0\t0\n";
    ti3Rows += std::to_string(i + 1) + " " + std::to_string(i) + " " + L + " 0 0\n";
  }
  // The text stops inside the data block. The cases use it as it is for a cut file and add
  // END_DATA for one that ends properly but too early.
  const std::string cgats = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n"
                            "NUMBER_OF_SETS\t4000000000\nBEGIN_DATA\n" + cgatsRows;
  const std::string ti3 = "CTI3\n\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
                          "NUMBER_OF_SETS 4000000000\nBEGIN_DATA\n" + ti3Rows;
  // Ends with the opening quote, so that the file name at the start of each expected text follows
  // it directly.
  const std::string failed = "Failed to Load Measurement Data: \u201C";
  const struct {
    const char* name;
    std::string text;
    std::string told;
  } cases[] = {
      {"cut.txt", cgats,
       "cut.txt\u201D is cut short: NUMBER_OF_SETS gives 4000000000 readings, but it ends 100 lines after BEGIN_DATA, "
       "with no END_DATA, 100 of them readings; patches 101 to 4000000000 are missing."},
      {"ended.txt", cgats + "END_DATA\n",
       "ended.txt\u201D is short: NUMBER_OF_SETS gives 4000000000 readings, but its data block holds only 100 lines "
       "before END_DATA, 100 of them readings."},
      {"cut.ti3", ti3,
       "cut.ti3\u201D is cut short: NUMBER_OF_SETS gives 4000000000 readings, but it ends 100 lines after BEGIN_DATA, "
       "with no END_DATA, 100 of them readings."},
      // Its RGB_R values place every reading: read, and the count told.
      {"ended.ti3", ti3 + "END_DATA\n",
       "Some Measurement Rows Were Not Read: \u201Cended.ti3\u201D was loaded without some lines:\n\nNUMBER_OF_SETS "
       "gives 4000000000 readings, but the data block holds only 100 rows before END_DATA; each reading was taken at "
       "its own RGB_R value."},
  };
  // Each case has a child of its own, as a peak or memory kept from one file would blur the figure
  // for the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = testsupport::temporaryHome() / c.name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the child opens it.
    std::ofstream(file) << c.text;
    testsupport::ChildOptions options;
    options.environment = {{"VELINOR_TEST_MEASUREMENT", file.string()}};
    const auto run = testsupport::runChild("readMeasurementForItsPeak", options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // A refusal gets the common title in front. The one case that is read begins with "Some" and
    // brings its own title, so it is compared as it stands.
    const auto told = c.told.rfind("Some", 0) == 0 ? c.told : failed + c.told;
    EXPECT_NE(run.output.find(told), std::string::npos) << run.output;
    const auto rose = run.output.find("rose ");
    // Without this check, a missing figure would leave the number below to be read from the wrong
    // place in the output.
    ASSERT_NE(rose, std::string::npos) << run.output;
    // The limit is 51200 kB, or 50 MB. Reserving even one byte for each of the four billion
    // claimed readings, and touching it, would take about 4 GB, so the test fails if memory
    // follows the count instead of the 100 rows.
    EXPECT_LT(std::strtol(run.output.c_str() + rose + 5, nullptr, 10), 50 * 1024) << run.output;
  }
}
