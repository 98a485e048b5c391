/*
 * Checks what the app learns about a printer from its PPD and how it writes that into a print
 * ticket, using real queues on a CUPS rig. Facts are looked up by queue or display name and cached
 * until a printer is forgotten or a queue change is announced. The ticket tests then switch
 * calibration, black-and-white, bit depth and colour matching on and off. The last tests save a
 * ticket as a preset, read it back and list what differs from it. Only the final test does without
 * the rig.
 */
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Printers/PrinterDriverKind.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Store/MediaPresetStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Folders.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace app;
using namespace app::MediaPresetCapture;
using platform::PrintInfo;
namespace fs = std::filesystem;

namespace {

// A rig whose queues' PPDs are fetched from the server, unless a test puts a
// file of the queue's name into ppdFolder (as the machine's PPD folder would).
class PrintRigTest : public ::testing::Test {
 protected:
  // Redirects the PPD folder before emptying the caches, so that whatever is looked up next is
  // read from the new place.
  void SetUp() override {
    ppdFolder = testsupport::temporaryHome() / "ppd";
    fs::create_directories(ppdFolder);
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = ppdFolder;
    platform::DriverRoots::setCurrent(roots);
    forgetAllPrinters();
    PPDFilterProbe::forget();
  }
  // The caches outlive a test. Without this, a later test that reuses a queue name such as qtr
  // would get this test's facts.
  void TearDown() override {
    forgetAllPrinters();
    PPDFilterProbe::forget();
    platform::DriverRoots::reset();
  }

  // The file must be in place before the queue is first asked about, because the facts are cached
  // from then on.
  void copyFixtureAs(const std::string& fixture, const std::string& queue) {
    fs::copy_file(testsupport::fixturesDir() / "print/ppd" / fixture, ppdFolder / (queue + ".ppd"));
  }

  testsupport::CupsRig rig;
  fs::path ppdFolder;
};

struct LpOption {
  std::set<std::string> choices;
  std::string defaultChoice;
};

// "Key/Translation: a *b c" lines of `lpoptions -l`.
std::map<std::string, LpOption> lpoptions(const std::string& output) {
  // Turns "ColorModel/Color Model: *Gray RGB" into the key ColorModel with the choices Gray and
  // RGB and the default Gray.
  std::map<std::string, LpOption> options;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    // Cuts at the slash or the colon, whichever comes first. A line without a slash gives npos, so
    // the colon wins, and a slash among the choices cannot lengthen the key.
    const std::string key = line.substr(0, std::min(line.find('/'), colon));
    std::istringstream words(line.substr(colon + 2));
    std::string word;
    LpOption& option = options[key];
    while (words >> word) {
      // The assignments run from right to left: the word loses its star first, then becomes the
      // default, so the set below holds the bare name too.
      if (word[0] == '*') option.defaultChoice = word = word.substr(1);
      option.choices.insert(word);
    }
  }
  return options;
}

PrintInfo infoFor(const std::string& printer) {
  PrintInfo info;
  info.printerName = printer;
  info.paperName = "A4";
  info.localizedPaperName = "A4";
  info.paperSize = {595, 842};
  info.imageablePageBounds = {18, 36, 559, 770};
  return info;
}

}  // namespace

TEST_F(PrintRigTest, GutenprintQueueFactsEqualLpoptions) {
  rig.addModelQueue("stp3880", "gutenprint.5.3://escp2-3880/expert");
  // The system's own lpoptions tool serves as an independent reading of the same PPD.
  const auto listed = lpoptions(rig.tool("/usr/bin/lpoptions", {"-p", "stp3880", "-l"}));
  // Stops the test here if the option is missing, since at() below would throw.
  ASSERT_TRUE(listed.count("ColorModel"));
  const PPDColorModes modes = colorModes("stp3880");
  EXPECT_EQ(modes.choices, listed.at("ColorModel").choices);
  EXPECT_EQ(modes.defaultChoice, listed.at("ColorModel").defaultChoice);
  ASSERT_TRUE(listed.count("MediaType"));
  // Only the keys are compared, which also proves that each media type of this PPD has a display
  // name.
  std::set<std::string> mediaChoices;
  for (const auto& [choice, name] : mediaTypeNames("stp3880")) mediaChoices.insert(choice);
  EXPECT_EQ(mediaChoices, listed.at("MediaType").choices);
  for (const auto& choice : listed.at("MediaType").choices)
    EXPECT_TRUE(mediaTypeDisplayName(choice, "stp3880")) << choice;
  // Gutenprint's 16-bit switch is not a "16 … bit" option; whatever it finds
  // must be made of the PPD's own choices.
  if (const auto depth = bitDepthOption("stp3880"); depth && depth->vendorSwitch) {
    ASSERT_TRUE(listed.count(depth->vendorSwitch->keyword));
    EXPECT_TRUE(listed.at(depth->vendorSwitch->keyword).choices.count(depth->vendorSwitch->onChoice));
  }
}

TEST_F(PrintRigTest, PrintersAreFoundByDisplayNameOrQueue) {
  rig.addFileQueue("qtr", "qtr-like.ppd", "", "QTR Studio");
  // The queue is called qtr and shown as QTR Studio; both names must lead to the same facts.
  EXPECT_EQ(colorModes("QTR Studio"), colorModes("qtr"));
  EXPECT_EQ(colorModes("qtr").calibration, "QTCAL");
  EXPECT_EQ(bitDepthOption("QTR Studio"), (PPDBitDepthOption{std::nullopt, "QTRGray16", "QTRGray"}));
  EXPECT_EQ(mediaTypeDisplayName("Glossy", "QTR Studio"), "Premium Glossy");
  EXPECT_FALSE(mediaTypeDisplayName("Glossy", ""));
  EXPECT_FALSE(mediaTypeDisplayName("Canvas", "qtr"));
  EXPECT_TRUE(ppdText("qtr"));
  // Names the print layer refuses or does not know give the empty record.
  for (const std::string& bad : std::vector<std::string>{"", "../qtr", "no such printer", std::string("q\0tr", 4)}) {
    // The list covers an empty name, one that would step out of a folder if used as a path, an
    // unknown one, and one with a zero byte. That last one is built with its length, or it would
    // end after the q.
    EXPECT_EQ(colorModes(bad), PPDColorModes()) << bad;
    EXPECT_FALSE(bitDepthOption(bad)) << bad;
    EXPECT_TRUE(mediaTypeNames(bad).empty()) << bad;
  }
}

TEST_F(PrintRigTest, CRLFAndGzipPPDsGiveTheSameFacts) {
  // All three queues start with the same PPD on the server. The copies placed below give two of
  // them a local file in another encoding, while qtr is still fetched from the server.
  rig.addFileQueue("qtr", "qtr-like.ppd");
  rig.addFileQueue("qtrcrlf", "qtr-like.ppd");
  rig.addFileQueue("qtrgz", "qtr-like.ppd");
  copyFixtureAs("qtr-like-crlf.ppd", "qtrcrlf");
  copyFixtureAs("qtr-like.ppd.gz", "qtrgz");
  for (const char* queue : {"qtrcrlf", "qtrgz"}) {
    EXPECT_EQ(colorModes(queue), colorModes("qtr")) << queue;
    EXPECT_EQ(bitDepthOption(queue), bitDepthOption("qtr")) << queue;
    EXPECT_EQ(mediaTypeNames(queue), mediaTypeNames("qtr")) << queue;
  }
  EXPECT_EQ(colorModes("qtrgz").calibration, "QTCAL");
}

TEST_F(PrintRigTest, QueuesAddedOrChangedDuringTheRunAreSeen) {
  // Asks before the queue exists, to show that a failed lookup is not remembered.
  EXPECT_EQ(colorModes("later"), PPDColorModes());
  rig.addFileQueue("later", "qtr-like.ppd");
  EXPECT_EQ(colorModes("later").calibration, "QTCAL");  // no entry was kept for the unknown printer

  rig.tool("/usr/sbin/lpadmin", {"-p", "later", "-P", (testsupport::fixturesDir() / "print/ppd/sorvanerip-like.ppd").string()});
  EXPECT_EQ(colorModes("later").calibration, "QTCAL");  // cached for the run
  // Drops this one printer's facts, so the next call reads the PPD that lpadmin installed above.
  forgetPrinter("later");
  EXPECT_EQ(colorModes("later").calibration, "CalRGB");
  EXPECT_EQ(mediaTypeDisplayName("Baryta", "later"), "Fine Art Baryta");

  // A driver tool that changed a queue says so: every PPD is read anew.
  rig.tool("/usr/sbin/lpadmin", {"-p", "later", "-P", (testsupport::fixturesDir() / "print/ppd/qtr-like.ppd").string()});
  EXPECT_EQ(colorModes("later").calibration, "CalRGB");
  // Takes effect at once: the next line already expects the new PPD, with no event processing in
  // between.
  PPDFilterProbe::postQueuesChanged();
  EXPECT_EQ(colorModes("later").calibration, "QTCAL");
  const auto curves = offeredChoices("later", "ripCurve1");
  ASSERT_TRUE(curves);
  // Choices compare as the print system compares them.
  for (const auto& [choice, offered] : std::vector<std::pair<std::string, bool>>{
           {"PK-Matte", true}, {"pk-MATTE", true}, {"PK-Matt", false}, {"PK-Mattes", false}, {"", false}})
    EXPECT_EQ(offersChoice(*curves, choice), offered) << choice;
}

TEST_F(PrintRigTest, CalibrationBlackAndWhiteAndBitDepth) {
  rig.addFileQueue("qtr", "qtr-like.ppd");
  rig.addFileQueue("svr", "sorvanerip-like.ppd");

  PrintInfo qtr = infoFor("qtr");
  qtr.printSettings["ColorModel"] = std::string("QTRGray");
  applyCalibrationMode(true, qtr, "qtr");
  // Calibrating selects the PPD's calibration model and sets the three curves to "-", so no curve
  // alters the test print.
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTCAL");
  for (const char* key : {"ripCurve1", "ripCurve2", "ripCurve3"}) EXPECT_EQ(qtr.textSetting(key), "-") << key;
  // This PPD has no such option, so none is written to the ticket.
  EXPECT_FALSE(qtr.printSettings.count("SorvaneCurveSet"));
  applyBitDepth(true, qtr, "qtr");  // a calibration model stays selected
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTCAL");
  applyCalibrationMode(false, qtr, "qtr");
  // Switching calibration off leaves the calibration model for an ordinary one, but the curves
  // stay at "-" and are not restored.
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTRGray");
  EXPECT_EQ(qtr.textSetting("ripCurve1"), "-");
  applyBitDepth(true, qtr, "qtr");
  // With an ordinary model selected, the bit depth switch now moves between the two modes of the
  // pair.
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTRGray16");
  applyBitDepth(false, qtr, "qtr");
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTRGray");
  applyAdvancedBlackAndWhite(true, qtr, "qtr");  // no such mode: nothing
  EXPECT_EQ(qtr.textSetting("ColorModel"), "QTRGray");

  PrintInfo svr = infoFor("svr");
  applyCalibrationMode(true, svr, "svr");
  EXPECT_EQ(svr.textSetting("ColorModel"), "CalRGB");
  // This driver has a curve set instead of single curves, so that option is cleared and no
  // ripCurve key appears.
  EXPECT_EQ(svr.textSetting("SorvaneCurveSet"), "None");
  EXPECT_FALSE(svr.printSettings.count("ripCurve1"));
  applyAdvancedBlackAndWhite(true, svr, "svr");
  EXPECT_EQ(svr.textSetting("ColorModel"), "ABW");
  applyCalibrationMode(false, svr, "svr");  // not the calibration model: unchanged
  EXPECT_EQ(svr.textSetting("ColorModel"), "ABW");
  applyBitDepth(true, svr, "svr");  // only a vendor switch: always set
  EXPECT_EQ(svr.textSetting("SorvaneHighBit"), "True");
  EXPECT_EQ(svr.textSetting("ColorModel"), "ABW");
  applyAdvancedBlackAndWhite(false, svr, "svr");
  // Switching black-and-white off replaces ABW with the colour mode and leaves the vendor switch
  // alone.
  EXPECT_EQ(svr.textSetting("ColorModel"), "RGB");

  PrintInfo repaired = infoFor("svr");
  repaired.printSettings["ColorModel"] = std::string("Sepia");
  // Sepia is not among the PPD's choices, so it is replaced and the call returns true. The second
  // call finds a valid model and returns false.
  EXPECT_TRUE(repairColorModel(repaired, "svr"));
  EXPECT_EQ(repaired.textSetting("ColorModel"), "RGB");
  EXPECT_FALSE(repairColorModel(repaired, "svr"));
}

TEST_F(PrintRigTest, APrinterWithoutAPPDChangesNothingButColourMatching) {
  // Listed, but its PPD is damaged gzip data: no text.
  rig.addFileQueue("raw", "qtr-like.ppd");
  // A file in this folder takes precedence over the intact PPD on the server.
  std::ofstream(ppdFolder / "raw.ppd", std::ios::binary) << "\x1f\x8b\x08 damaged";
  PrintInfo info = infoFor("raw");
  // A model that would be repaired if the choices were known; without them it must stay.
  info.printSettings["ColorModel"] = std::string("Sepia");
  // Keeps a full copy, so that a change to any part of the ticket shows up and not only one to the
  // colour model.
  const PrintInfo before = info;
  EXPECT_FALSE(repairColorModel(info, "raw"));
  applyCalibrationMode(true, info, "raw");
  applyAdvancedBlackAndWhite(true, info, "raw");
  applyBitDepth(true, info, "raw");
  EXPECT_EQ(info, before);
  applyColorMatching(false, false, info);  // by the driver kind alone
  EXPECT_EQ(info.textSetting("AP_ColorMatchingMode"), "AP_VendorColorMatching");
}

TEST_F(PrintRigTest, ColourMatchingFollowsTheDriverKind) {
  rig.addFileQueue("qtr", "qtr-like.ppd");
  rig.addFileQueue("svr", "sorvanerip-like.ppd");
  rig.addFileQueue("keep", "velinor-keep.ppd");
  EXPECT_EQ(PrinterDriverKind("QuadToneRIP Like 3880 QTR-Test").kind, PrinterDriverKind::Kind::quadToneRIP);
  EXPECT_EQ(PrinterDriverKind("Pizography K7").kind, PrinterDriverKind::Kind::piezography);
  EXPECT_EQ(PrinterDriverKind("Velinor Keep PDF").kind, PrinterDriverKind::Kind::standard);
  EXPECT_TRUE(PPDFilterProbe::hasVendorColorMatchingName("SorvaneRIP Like P900 Test"));
  EXPECT_FALSE(PPDFilterProbe::hasVendorColorMatchingName("Velinor Keep PDF"));
  EXPECT_FALSE(PPDFilterProbe::hasVendorColorMatchingName(""));

  // Fills in each custom profile key, applies colour matching, and reports the chosen mode and
  // whether two of the keys are still there.
  auto matched = [](const std::string& printer, bool managed, bool abw) {
    PrintInfo info = infoFor(printer);
    for (const std::string& key : customProfileKeys) info.printSettings[key] = std::string("x");
    applyColorMatching(managed, abw, info);
    return std::make_tuple(*info.textSetting("AP_ColorMatchingMode"),
                           info.printSettings.count("APCustomColorMatchingProfile") == 1,
                           info.printSettings.count("PMCustomProfileDictionaryStr") == 1);
  };
  // For these two drivers the vendor's matching is used whether or not the app manages colour. One
  // profile key stays and the other is removed.
  EXPECT_EQ(matched("qtr", false, false), std::make_tuple("AP_VendorColorMatching", true, false));
  EXPECT_EQ(matched("svr", true, false), std::make_tuple("AP_VendorColorMatching", true, false));
  // For a standard driver the black-and-white flag wins over managed colour. Both of these modes
  // drop the profile keys; only ColorSync, chosen when neither flag is set, keeps them.
  EXPECT_EQ(matched("keep", true, true), std::make_tuple("AP_VendorColorMatching", false, false));
  EXPECT_EQ(matched("keep", true, false), std::make_tuple("AP_ApplicationColorMatching", false, false));
  EXPECT_EQ(matched("keep", false, false), std::make_tuple("AP_ColorSyncColorMatching", true, true));
}

TEST_F(PrintRigTest, SavedPresetListsMismatchesAndAMissingPrinter) {
  rig.addFileQueue("qtr", "qtr-like.ppd", "", "QTR Studio");
  PrintInfo info = infoFor("QTR Studio");
  info.printSettings["MediaType"] = std::string("Glossy");
  info.printSettings["Resolution"] = std::string("1440dpi");

  SorvaneStore store;
  store.configure("Velinor", testsupport::temporaryHome() / "store.sqlite");
  const MediaPresetStore presets(store.requireDatabase());
  presets.save(preset("Baryta", info, printerManagedProfile, std::nullopt));
  // Reads the preset back from the database, so the checks below cover saving and loading as well.
  const MediaPreset saved = *presets.preset("Baryta");
  EXPECT_EQ(saved.paperSize, "A4 (595x842 pt)");
  // The ticket holds the keyword Glossy; the preset keeps the name that the PPD shows for it.
  EXPECT_EQ(saved.mediaName, "Premium Glossy");
  EXPECT_EQ(saved.quality, "1440dpi");
  EXPECT_EQ(saved.profile, "Printer Managed");
  const auto ticket = vendorSettings(saved);
  ASSERT_TRUE(ticket);
  // The whole ticket survives being stored in the preset, not only the fields that are shown.
  EXPECT_EQ(*ticket, info);
  EXPECT_TRUE(mismatches(saved, *ticket).empty());

  PrintInfo changed = *ticket;
  changed.localizedPaperName = "US Letter";
  changed.paperSize = {612, 792};
  changed.imageablePageBounds = {18, 36, 576, 720};
  changed.printSettings["MediaType"] = std::string("Matte");
  changed.printSettings.erase("Resolution");
  // One line for each difference, in the order paper, media type, quality. Matte is translated
  // through the PPD, and the erased resolution reads as not set.
  EXPECT_EQ(mismatches(saved, changed),
            (std::vector<std::string>{"Paper was \"A4 (595x842 pt)\", the ticket now reads \"US Letter (612x792 pt)\".",
                                      "Media type was \"Premium Glossy\", the ticket now reads Ultra Premium Matte.",
                                      "Quality was \"1440dpi\", the ticket now reads not set."}));

  // A media type recorded as its raw keyword matches its display name.
  MediaPreset raw("raw");
  raw.mediaName = "Glossy";
  // The preset records nothing but the media type, so its empty fields are not reported as
  // differences.
  EXPECT_TRUE(mismatches(raw, *ticket).empty());

  rig.tool("/usr/sbin/lpadmin", {"-x", "qtr"});
  // The preset itself is empty, so the only line concerns the printer, which is taken from the
  // ticket.
  EXPECT_EQ(mismatches(MediaPreset("gone"), *ticket),
            (std::vector<std::string>{"Printer \"QTR Studio\" is not available on this computer."}));
  EXPECT_EQ(mismatches(MediaPreset("none"), PrintInfo()),
            (std::vector<std::string>{"Printer \"\" is not available on this computer."}));
}

TEST(PrintSettingsCapture, SnapshotTicketAndReplace) {
  PrintInfo info;
  info.localizedPaperName.reset();
  info.paperSize = {612.4, 791.6};
  info.printSettings["OutputMode"] = std::string("Best");
  info.printSettings["Resolution"] = std::string("720dpi");
  // Without a paper name the size is called Custom, and 612.4 × 791.6 is rounded to whole points.
  // OutputMode is preferred to Resolution as the quality.
  EXPECT_EQ(capture(info), (TicketSnapshot{"Custom (612x792 pt)", std::nullopt, "Best"}));
  // The number is passed over, so with OutputMode gone the quality falls back to Resolution.
  info.printSettings["cupsPrintQuality"] = 3.0;  // not a text: skipped
  info.printSettings.erase("OutputMode");
  EXPECT_EQ(capture(info).quality, "720dpi");
  info.printSettings["MediaType"] = std::string("Plain");
  EXPECT_EQ(capture(info).mediaType, "Plain");  // no printer: the raw choice

  MediaPreset noBlob("a");
  EXPECT_FALSE(vendorSettings(noBlob));
  // The bytes spell valid JSON that is not a ticket, so parsing alone does not make a blob
  // acceptable.
  noBlob.vendorBlob = std::vector<std::uint8_t>{'{', '"', 'x', '"', ':', '1', '}'};
  EXPECT_FALSE(vendorSettings(noBlob));
  PrintInfo absurd;
  absurd.paperSize = {1e9, 1e9};
  // A paper of this size cannot be stored as a ticket, so the preset is made without a blob.
  EXPECT_FALSE(preset("absurd", absurd, std::nullopt, std::nullopt).vendorBlob);

  PrintInfo source;
  source.printerName = "src";
  source.printSettings["A"] = std::string("1");
  PrintInfo target;
  target.paperName = "Target paper";
  target.printSettings["OnlyTarget"] = true;
  source.paperName.reset();
  // The settings are replaced as a whole, so keys found only in the target disappear. A paper name
  // missing from the source leaves the target's own in place.
  replacePrintInfo(source, target);
  EXPECT_EQ(target.printerName, "src");
  EXPECT_EQ(target.paperName, "Target paper");
  EXPECT_FALSE(target.printSettings.count("OnlyTarget"));
  EXPECT_EQ(target.textSetting("A"), "1");
}
