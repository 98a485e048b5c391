/*
 * Runs PrintJobCapture in both directions: a sheet document and its print settings become a job
 * record with image rows, and such records become placements, documents and thumbnails again.
 * Image files are written to a temporary home, and finished JPEGs are measured with exiftool.
 * Sheet rendering goes through a hook that PrintJobCapture holds statically, so a test that needs
 * a sheet picture installs a fake renderer before asking for thumbnails, and the fixture clears it
 * afterwards.
 */
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Files.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/print/PrintTicket.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using app::PrintJobCapture;

// A gray file of the given size, with a resolution when given.
std::filesystem::path writeImage(const std::string& name, int width, int height, std::optional<double> dpi,
                                 platform::ImageFileType type = platform::ImageFileType::tiff) {
  platform::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = platform::PixelFormat::rgb8;
  bitmap.data.assign(static_cast<std::size_t>(width) * height * 3, 128);
  platform::ImageWriteOptions options;
  options.type = type;
  options.dpi = dpi;
  const auto file = testsupport::temporaryHome() / name;
  platform::writeImageFile(bitmap, file, options);
  return file;
}

// Needs exiftool at this fixed path. A failed run is reported with EXPECT, since ASSERT cannot be
// used in a function that returns a value.
std::string exiftool(const std::vector<std::string>& arguments) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/exiftool";
  request.arguments = arguments;
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return result.standardOutput;
}

// Top and left margins differ, so a row that mixed them up would show. They do not shift the
// image: the geometry checks below come out the same as without them.
app::PlacedImage placed(const std::filesystem::path& file, app::Rect frame, int turns = 0) {
  app::PlacedImage image(app::UUID::random(), file, frame);
  image.rotationQuarterTurns = turns;
  image.margins.top = 3;
  image.margins.left = 4;
  image.markStyle = app::TrimMarkStyle::crosshair;
  return image;
}

class PrintJobCaptureTest : public printqueuetest::StoreFixture {
 protected:
  // The hook outlives a test, and one fake renderer captures a local vector by reference. Clearing
  // it here, which also happens after a failed ASSERT, keeps a later test from calling into a dead
  // stack frame.
  void TearDown() override { PrintJobCapture::setSheetRendering({}); }
};

TEST_F(PrintJobCaptureTest, MakeJobRecordsTicketNamesAndGeometry) {
  const auto dated = writeImage("DSC_0001.tif", 360, 240, 36.0);
  const auto plain = writeImage("plain.tif", 360, 240, std::nullopt);
  app::SourceImageCache cache(1600);
  // The rows take pixel size and resolution from the cache, so the files are loaded before makeJob
  // runs. The fourth image is never loaded, and its row falls back to the plain frame with no
  // scale.
  ASSERT_TRUE(cache.entry(dated));
  ASSERT_TRUE(cache.entry(plain));

  app::SheetDocument document;
  document.layout.outputMode = app::SheetOutputMode::qtrPositive;
  document.layout.pixelColorMode = app::PixelColorMode::appManagedRGB;
  document.layout.colorProfilePath = "/icc/Baryta Warm.icc";
  document.layout.colorIntent = app::SorvaneRenderingIntent::perceptual;
  document.images = {placed(dated, {0, 0, 720, 720}), placed(dated, {0, 0, 720, 720}, 1),
                     placed(plain, {0, 0, 720, 720}), placed("/not/cached.tif", {10, 20, 30, 40})};
  platform::PrintInfo info;
  info.printerName = "P800";
  info.paperName = "Letter";
  info.localizedPaperName = "US Letter";
  // A dash in ripCurve1 counts as no curve, which sends the lookup on to SorvaneCurveSet.
  info.printSettings = {{"ripCurve1", std::string("-")}, {"SorvaneCurveSet", std::string("Warm Set")},
                        {"cupsPrintQuality", std::string("High")}};

  const auto [job, rows] = PrintJobCapture::makeJob(document, info, "Velinor", "done", cache);
  // The first file's name without its extension, then the count of the other images. A file placed
  // twice counts twice, so four placements give 3 more.
  EXPECT_EQ(job.jobName, "DSC_0001 + 3 more");
  EXPECT_EQ(job.status, "done");
  EXPECT_EQ(job.qtrCurve, "Warm Set");
  EXPECT_EQ(job.outputMode, "qtrPositive");
  EXPECT_EQ(job.profile, "/icc/Baryta Warm.icc");
  EXPECT_EQ(job.intent, "perceptual");
  EXPECT_EQ(job.quality, "High");
  EXPECT_EQ(job.paperSize, "US Letter (612x792 pt)");
  // The ticket is the print layer's JSON and reads back whole.
  ASSERT_TRUE(job.vendorBlob);
  EXPECT_EQ(PrintJobCapture::printInfo(job), info);

  ASSERT_EQ(rows.size(), 4u);
  // At 36 dots per inch, 360x240 pixels measure 720x480 points. That fills the frame's width at
  // 100 percent and leaves 720 - 480 = 240 points of height, half of it above the image: y is 120.
  EXPECT_EQ(rows[0].w, 720);
  EXPECT_EQ(rows[0].h, 480);
  EXPECT_EQ(rows[0].y, 120);
  EXPECT_DOUBLE_EQ(*rows[0].scale, 100);
  EXPECT_EQ(rows[1].w, 480);  // a quarter turn: the extents swap
  EXPECT_EQ(rows[1].x, 120);
  EXPECT_DOUBLE_EQ(*rows[1].scale, 100);
  // At 360 per inch the 360 pixels are one inch, 72 points, and filling 720 points takes ten times
  // that.
  EXPECT_DOUBLE_EQ(*rows[2].scale, 1000);  // no resolution: 360 assumed
  EXPECT_EQ(rows[3].x, 10);
  EXPECT_EQ(rows[3].h, 40);
  EXPECT_EQ(rows[3].scale, std::nullopt);
  EXPECT_EQ(rows[0].markStyle, "crosshair");
  EXPECT_EQ(rows[0].marginLeft, 4);

  // The placement reads back as the same image under a new identifier.
  const auto back = PrintJobCapture::placedImage(rows[1]);
  EXPECT_EQ(back.rotationQuarterTurns, 1);
  EXPECT_NE(back.id(), document.images[1].id());
  // The full 720x720 frame comes back, not the fitted 480x720 of the row's columns, so it was read
  // from the stored placement.
  EXPECT_EQ(back.frame, document.images[1].frame);
}

TEST_F(PrintJobCaptureTest, JobNamesAndCurveChoices) {
  app::SheetDocument document;
  EXPECT_EQ(PrintJobCapture::jobName(document), std::nullopt);
  document.images = {placed("/a/DSC_0001.tif", {0, 0, 1, 1})};
  EXPECT_EQ(PrintJobCapture::jobName(document), "DSC_0001");

  struct Case {
    std::map<std::string, platform::PrintSettingValue> settings;
    std::optional<std::string> curve;
  };
  // ripCurve1 is asked first, then SorvaneCurveSet. A dash in the first, None in the second, or
  // just spaces and tabs in either means no curve, and a number is passed over because a curve
  // must be text. Line breaks are not treated as blank, so a lone newline counts as a curve. The
  // chosen value is returned untrimmed, as with Set B.
  const std::vector<Case> cases = {
      {{{"ripCurve1", std::string("UC-Warm")}}, "UC-Warm"},
      {{{"ripCurve1", std::string("-")}, {"SorvaneCurveSet", std::string("Set A")}}, "Set A"},
      {{{"ripCurve1", std::string("-")}, {"SorvaneCurveSet", std::string("None")}}, std::nullopt},
      {{{"ripCurve1", std::string("  ")}, {"SorvaneCurveSet", std::string(" \t")}}, std::nullopt},
      {{{"ripCurve1", 3.0}, {"SorvaneCurveSet", std::string(" Set B ")}}, " Set B "},
      {{{"ripCurve1", std::string("\n")}}, "\n"},
  };
  for (const auto& [settings, curve] : cases) {
    platform::PrintInfo info;
    info.printSettings = settings;
    EXPECT_EQ(PrintJobCapture::qtrCurve(info), curve);
  }
}

TEST_F(PrintJobCaptureTest, RowsWithoutPlacementAndRebuiltDocuments) {
  const auto tall = writeImage("tall.png", 20, 30, std::nullopt, platform::ImageFileType::png);
  const auto wide = writeImage("wide.png", 30, 20, std::nullopt, platform::ImageFileType::png);
  app::PrintJobImage row;
  row.filePath = tall.string();
  row.w = 300;
  row.h = 200;
  row.markStyle = "line";
  row.placement = std::vector<std::uint8_t>{'{', 'x'};  // broken: the columns hold
  // Without a usable placement the turn is inferred by comparing shapes: the file is 20x30,
  // upright, but the row is 300x200, wide, so one quarter turn is assumed. The 30x20 file below
  // already matches and gives 0.
  EXPECT_EQ(PrintJobCapture::inferredQuarterTurns(row), 1);
  const auto fromColumns = PrintJobCapture::placedImage(row);
  EXPECT_EQ(fromColumns.rotationQuarterTurns, 1);
  EXPECT_EQ(fromColumns.markStyle, app::TrimMarkStyle::line);
  EXPECT_EQ(fromColumns.frame.width, 300);
  row.filePath = wide.string();
  EXPECT_EQ(PrintJobCapture::inferredQuarterTurns(row), 0);

  platform::PrintInfo info;
  info.paperSize = {792, 612};
  info.orientation = platform::PrintOrientation::landscape;
  app::PrintJobRecord job;
  // This text in place of a path selects color management by the printer. The record names no
  // output mode, so the rebuilt sheet falls back to positivePrint.
  job.profile = "Printer Managed";
  auto document = PrintJobCapture::document(job, {row}, info);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->layout.pixelColorMode, app::PixelColorMode::printerManagedRGB);
  EXPECT_EQ(document->layout.orientation, app::PaperOrientation::landscape);
  EXPECT_EQ(document->layout.outputMode, app::SheetOutputMode::positivePrint);
  EXPECT_EQ(document->images.size(), 1u);
  job.profile = (testsupport::temporaryHome() / "deleted.icc").string();
  EXPECT_EQ(PrintJobCapture::document(job, {row}, info), std::nullopt);
  job.profile = tall.string();  // any existing file stands for the profile
  job.intent = "saturation";
  document = PrintJobCapture::document(job, {}, info);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->layout.pixelColorMode, app::PixelColorMode::appManagedRGB);
  EXPECT_EQ(document->layout.colorIntent, app::SorvaneRenderingIntent::saturation);
}

TEST_F(PrintJobCaptureTest, SettingsSummary) {
  struct Case {
    app::PixelColorMode mode;
    std::optional<std::string> profile;
    std::optional<std::string> media, quality;
    std::optional<std::string> summary;
  };
  // Parts are joined by a middle dot in the order color, media, quality; missing or empty parts
  // are left out together with their dot. A media value that is a whole number, negative included,
  // gets the word Media in front, while a name stands as it is. Gray gamma 2.2 adds no color part,
  // nor does app-managed color without a profile, and with no parts left there is no summary.
  const std::vector<Case> cases = {
      {app::PixelColorMode::grayGamma22, std::nullopt, "5", "High", "Media 5 \xC2\xB7 High"},
      {app::PixelColorMode::printerManagedRGB, std::nullopt, "Premium Luster", std::nullopt,
       "Printer Managed \xC2\xB7 Premium Luster"},
      {app::PixelColorMode::appManagedRGB, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {app::PixelColorMode::appManagedRGB, "/icc/Baryta Warm.icc", std::nullopt, std::nullopt,
       "Baryta Warm (relativeColorimetric)"},
      {app::PixelColorMode::unmanagedDeviceRGB, std::nullopt, "-7", "", "No Color Management \xC2\xB7 Media -7"},
  };
  for (const auto& c : cases) {
    app::SheetDocument document;
    document.layout.pixelColorMode = c.mode;
    document.layout.colorProfilePath = c.profile;
    platform::PrintInfo info;
    if (c.media) info.printSettings["MediaType"] = *c.media;
    if (c.quality) info.printSettings["cupsPrintQuality"] = *c.quality;
    EXPECT_EQ(PrintJobCapture::settingsSummary(document, info), c.summary);
  }
}

TEST_F(PrintJobCaptureTest, ForeignTicketsReadAsNoneAndStayStored) {
  app::PrintJobRecord job;
  // Three forms that read as no ticket: bytes that are not JSON, another version number, and
  // version 1 with an unknown key. The last blob stays in the record and is the one stored below.
  for (const std::string blob : {"bplist00\x01\x02", "{\"version\": 2}", "{\"version\": 1, \"unknown\": 1}"}) {
    job.vendorBlob = std::vector<std::uint8_t>(blob.begin(), blob.end());
    EXPECT_EQ(PrintJobCapture::printInfo(job), std::nullopt) << blob;
  }
  // Stored and read back byte for byte.
  const auto id = *jobs().insert(job, {}).id;
  EXPECT_EQ(jobs().job(id)->vendorBlob, job.vendorBlob);
}

TEST_F(PrintJobCaptureTest, ImageThumbnailsAreOriented192PixelJPEGs) {
  const auto file = writeImage("portrait.jpg", 600, 400, std::nullopt, platform::ImageFileType::jpeg);
  // Orientation 6 asks for a quarter turn on display, so the upright size is 400x600. Scaling the
  // long side to 192 gives 400 * 192 / 600 = 128. The -n option makes exiftool take the 6 as a raw
  // value.
  exiftool({"-overwrite_original", "-n", "-Orientation=6", file.string()});
  const auto data = PrintJobCapture::imageThumbnail(file);
  ASSERT_TRUE(data);
  const auto thumb = testsupport::temporaryHome() / "thumb.jpg";
  platform::writeFileAtomically(thumb, *data);
  EXPECT_EQ(exiftool({"-s3", "-FileType", "-ImageWidth", "-ImageHeight", thumb.string()}), "JPEG\n128\n192\n");
  EXPECT_EQ(PrintJobCapture::imageThumbnail(testsupport::temporaryHome() / "missing.jpg"), std::nullopt);
}

TEST_F(PrintJobCaptureTest, SheetThumbnailsRenderAtAbout640PixelsAndTone) {
  std::vector<double> resolutions;
  PrintJobCapture::setSheetRendering(
      [&](const app::SheetDocument& document, int bits, double ppi, app::SourceImageCache&) {
        EXPECT_EQ(bits, 8);
        resolutions.push_back(ppi);
        const double w = std::round(document.layout.paperSize.width * ppi / 72);
        const double h = std::round(document.layout.paperSize.height * ppi / 72);
        return std::optional<platform::Image>(
            platform::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, w, h}));
      });
  app::SheetDocument letter;
  const auto data = PrintJobCapture::makeThumbnail(letter);
  ASSERT_TRUE(data);
  // The long side is to be 640 pixels: 640 * 72 / 792 = 58.18.
  EXPECT_NEAR(resolutions.back(), 58.18, 0.01);
  const auto file = testsupport::temporaryHome() / "sheet.jpg";
  platform::writeFileAtomically(file, *data);
  EXPECT_EQ(exiftool({"-s3", "-ImageHeight", file.string()}), "640\n");
  app::SheetDocument banner;
  banner.layout.paperSize = {4000, 612};
  ASSERT_TRUE(PrintJobCapture::makeThumbnail(banner));
  // The 4000 point side would need 640 * 72 / 4000 = 11.52, which is raised to the floor of 24, so
  // this sheet is rendered about 1333 pixels wide.
  EXPECT_EQ(resolutions.back(), 24);

  // A QuadToneRIP positive with a ramp is toned; without one it is not.
  app::SheetDocument positive;
  positive.layout.outputMode = app::SheetOutputMode::qtrPositive;
  positive.images = {placed("/a.tif", {0, 0, 10, 10})};
  const auto gray = platform::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 8, 8});
  EXPECT_EQ(PrintJobCapture::tonedSheetImage(gray, positive), std::nullopt);
  app::TileProfile profile;
  profile.name = "Warm";
  // The usual case: a warm measured print, a neutral target.
  profile.ramps = app::SoftProofRamps{{{10, 8, 20}, {95, 2, 6}}, {{10, 0, 0}, {95, 0, 0}}};
  positive.defaultProfile = profile;
  const auto toned = PrintJobCapture::tonedSheetImage(gray, positive);
  ASSERT_TRUE(toned);
  const auto pixels = platform::ImageContext(platform::WorkingSpace::sRGB).render(*toned, platform::PixelFormat::rgba8);
  // Warm: more red than blue.
  const auto* pixel = pixels.row(4) + 4 * 4;
  EXPECT_GT(pixel[0], pixel[2] + 5);
}

TEST_F(PrintJobCaptureTest, BackfillFillsMissingThumbnailsOnce) {
  PrintJobCapture::setSheetRendering([](const app::SheetDocument&, int, double, app::SourceImageCache&) {
    return std::optional<platform::Image>(platform::Image::constant({1, 1, 1, 1}).cropped({0, 0, 64, 80}));
  });
  const auto file = writeImage("a.png", 40, 30, std::nullopt, platform::ImageFileType::png);
  auto record = job("with ticket");
  const auto ticket = platform::encodePrintTicket(platform::PrintInfo{});
  record.vendorBlob = std::vector<std::uint8_t>(ticket.begin(), ticket.end());
  jobs().insert(record, {image(file.string()), image("/gone.tif")});
  jobs().insert(job("no ticket"), {});
  // One sheet and one image are filled: the second job has no ticket to rebuild its sheet from,
  // and /gone.tif cannot be read. Both still lack thumbnails on the second run but add nothing to
  // its counts.
  EXPECT_EQ(PrintJobCapture::backfillThumbnails(database()), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM jobs WHERE sheet_thumbnail IS NOT NULL"), 1);
  EXPECT_EQ(PrintJobCapture::backfillThumbnails(database()), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(PrintJobCapture::backfillThumbnails(nullptr), (std::pair<int, int>{0, 0}));
}

}  // namespace
