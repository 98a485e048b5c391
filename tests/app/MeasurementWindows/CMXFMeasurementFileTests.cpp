/*
 * Tests the reading of spectral measurements from CxF documents and their conversion to Lab under
 * D50. Small builders assemble documents in memory, and fixture files are compared with Lab values
 * that Argyll computed from the same spectra. A document goes through parsePatches, which yields
 * reflectances and a start wavelength per patch; processMeasurements then picks one measurement
 * condition, sorts by location and converts through spectralToXYZ. Malformed text, doctypes and
 * impossible start wavelengths have to end in empty or zero results, not in failures.
 */
#include "VelinorApp/MeasurementWindows/CMXFMeasurementFile.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

using namespace app;
using measurementwindows_test::fixture;
using shared::CIELab;
using shared::MeasurementDataUsage;

namespace {

CMXFMeasurementFile read(const std::vector<std::string>& lines,
                         MeasurementDataUsage usage = MeasurementDataUsage::Partitioning) {
  CMXFMeasurementFile reader(lines, usage);
  reader.processMeasurements();
  return reader;
}

// A file that fails to load is reported but does not stop the test here; it is read as an empty
// document, and the caller's size check then ends the test.
CMXFMeasurementFile readFixture(const std::string& name) {
  const auto file = loadMeasurementFile(fixture(name));
  EXPECT_TRUE(file) << name;
  return read(file ? file->measurementData : std::vector<std::string>{});
}

// The Lab values spec2cie wrote (D50, 2° observer), in the file's order.
std::vector<CIELab> argyllLab(const std::string& name) {
  std::vector<CIELab> values;
  // True only between the BEGIN_DATA and END_DATA lines, so header lines are never taken for
  // patches.
  bool data = false;
  for (const auto& line : platform::splitLinesLF(platform::readFileText(fixture(name)))) {
    if (line == "BEGIN_DATA") data = true;
    else if (line == "END_DATA") data = false;
    else if (data) {
      std::vector<double> fields;
      std::size_t begin = 0;
      while (begin < line.size()) {
        auto end = line.find(' ', begin);
        if (end == std::string::npos) end = line.size();
        // Empty pieces between repeated spaces are skipped, but text that is no number is kept as
        // NaN, so the columns after it keep their index.
        if (end > begin) fields.push_back(platform::parseDouble(line.substr(begin, end - begin)).value_or(NAN));
        begin = end + 1;
      }
      // Lab stands in columns 5 to 7. at() throws on a shorter row, which is better than comparing
      // with wrong values.
      values.emplace_back(fields.at(5), fields.at(6), fields.at(7));
    }
  }
  return values;
}

// The ΔE76 difference, which is the plain Euclidean distance in Lab.
double deltaE(const CIELab& l, const CIELab& r) { return std::hypot(l.L - r.L, l.a - r.a, l.b - r.b); }

// startAttribute is put directly behind the tag name, so it has to bring its own leading space.
std::string object(const std::string& type, const std::string& location, const std::string& spectrum,
                   const std::string& startAttribute = "") {
  return "<Object ObjectType=\"" + type + "\">" + location + "<ReflectanceSpectrum" + startAttribute + ">" +
         spectrum + "</ReflectanceSpectrum></Object>";
}
std::string at(int row, int column) {
  return "<TagCollection Name=\"Location\"><Tag Name=\"Row\" Value=\"" + std::to_string(row) +
         "\"/><Tag Name=\"Column\" Value=\"" + std::to_string(column) + "\"/></TagCollection>";
}
// The whole body stands in the second entry, which lets the spectrum test pass just that line to
// parsePatches.
std::vector<std::string> document(const std::string& body) {
  return {"<?xml version=\"1.0\"?>", "<CxF><Resources><ObjectCollection>" + body + "</ObjectCollection></Resources></CxF>"};
}
std::string flat(double value, int count) {
  std::string text;
  // The separator is a single space because the parser only splits there.
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + platform::formatC("%.3f", value);
  return text;
}

}  // namespace

// Argyll integrates the same spectra with its own tables and interpolation;
// a ΔE76 below 0.3 on every patch says the readers agree.
TEST(CMXFMeasurementFile, MatchesArgyllUnderD50) {
  struct Case {
    const char* cxf;
    const char* lab;
  };
  for (const Case c : {Case{"wedge21-m0.cmxf", "wedge21-m0-lab.ti3"}, Case{"wedge21-m1m2.cmxf", "wedge21-m1m2-lab.ti3"},
                       Case{"wedge21-start400.cmxf", "wedge21-start400-lab.ti3"},
                       Case{"wedge21-start385.cmxf", "wedge21-start385-lab.ti3"}}) {
    const auto reader = readFixture(c.cxf);
    const auto reference = argyllLab(c.lab);
    // The counts are asserted first, because the loop indexes both lists up to 20.
    ASSERT_EQ(reader.measuredLab.size(), 21u) << c.cxf;
    ASSERT_EQ(reference.size(), 21u) << c.lab;
    // The objects stand last row first in the file; the reader sorts them.
    for (std::size_t i = 0; i < 21; ++i)
      EXPECT_LT(deltaE(reader.measuredLab[i], reference[20 - i]), 0.3) << c.cxf << " patch " << i;
    EXPECT_EQ(reader.averagedMeasurements, reader.measuredLab);
    EXPECT_EQ(reader.allLocatedSamples.size(), 21u);
  }
}

// Off the 10 nm grid the readings are weighted from the band below the
// start: a spectrum from 385 nm reads as the same values from 380 nm, not as
// values interpolated onto the grid.
TEST(CMXFMeasurementFile, AStartOffTheGridIsTakenAsTheBandBelow) {
  std::string ramp;
  for (int i = 0; i < 35; ++i) ramp += (i ? " " : "") + platform::formatC("%.3f", 0.9 - 0.025 * i);
  const auto from = [&](const char* start) {
    return read(document(object("M0_Measurement", "", ramp, std::string(" StartWL=\"") + start + "\"")));
  };
  const auto offGrid = from("385"), onGrid = from("380");
  ASSERT_EQ(offGrid.measuredLab.size(), 1u);
  EXPECT_EQ(offGrid.measuredLab, onGrid.measuredLab);
  // A start of 390 must give another colour; otherwise the equality above would also hold if the
  // start were ignored.
  EXPECT_NE(offGrid.measuredLab, from("390").measuredLab);
}

TEST(CMXFMeasurementFile, ChoosesTheFirstConditionPresentAndLogsIt) {
  std::mutex mutex;
  std::vector<std::string> messages;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) {
    std::lock_guard lock(mutex);
    // The capture receives records of all kinds, so only those of this reader are kept.
    if (record.message.starts_with("CMXF:")) messages.push_back(record.message);
  });
  // M2 stands first in the document, yet M1 is taken, so the choice follows the reader's own order
  // of conditions. A flat reflectance r has Y/Yn = r: 0.5 gives L* of about 76.07, where the M2
  // patch with 0.2 would give about 51.8.
  const auto m1 = read(document(object("M2_Measurement", "", flat(0.2, 36)) + object("M1_Measurement", "", flat(0.5, 36)) +
                                object("Other", "", flat(0.9, 36))));
  // The capture refers to local variables, so it is removed before any check can leave the test.
  platform::SystemLog::captureForTesting({});
  ASSERT_EQ(m1.measuredLab.size(), 1u);
  EXPECT_NEAR(m1.measuredLab[0].L, 116 * std::cbrt(0.5) - 16, 1e-6);
  EXPECT_EQ(messages, std::vector<std::string>{"CMXF: Parsed 1 patches from M1_Measurement condition"});
  EXPECT_TRUE(read(document(object("Other", "", flat(0.9, 36)))).measuredLab.empty());
}

TEST(CMXFMeasurementFile, SortsByRowThenColumn) {
  // The patches are given in reverse of the expected order, and row counts before column: (1, 2)
  // comes before (2, 1).
  const auto reader = read(document(object("M0_Measurement", at(2, 1), flat(0.1, 36)) +
                                    object("M0_Measurement", at(1, 2), flat(0.2, 36)) +
                                    object("M0_Measurement", at(1, 1), flat(0.3, 36)) +
                                    object("M0_Measurement", "", flat(0.4, 36))));
  ASSERT_EQ(reader.measuredLab.size(), 4u);
  const double expected[] = {0.4, 0.3, 0.2, 0.1};  // no location is row 0, column 0
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(reader.measuredLab[i].L, 116 * std::cbrt(expected[i]) - 16, 1e-6) << i;
}

TEST(CMXFMeasurementFile, SpectrumText) {
  const auto patches = CMXFMeasurementFile::parsePatches(document(
      object("M0_Measurement", "", " 0.5  0.25 x 1e-1 nan inf ") + object("M0_Measurement", "", "0.5\t0.25\n0.125 0.0625") +
      object("M0_Measurement", "", "   ") + object("M0_Measurement", "", "0.1", " StartWL=\"4x0\"") +
      object("M0_Measurement", "", "0.1", " StartWL=\"400\""))[1]);
  // Five objects give four patches, so from index 2 on the patches lie one behind their objects.
  ASSERT_EQ(patches.size(), 4u);  // the empty spectrum is not kept
  // x, nan and inf are dropped and 1e-1 reads as 0.1, so a spectrum can end up shorter than its
  // text.
  EXPECT_EQ(patches[0].reflectance, (std::vector<double>{0.5, 0.25, 0.1}));
  // "0.5\t0.25\n0.125" is one piece between spaces and no number as a whole, so only 0.0625 is
  // left.
  EXPECT_EQ(patches[1].reflectance, (std::vector<double>{0.0625}));  // only pieces between single spaces read
  EXPECT_EQ(patches[2].startWL, 380);                                // a start that is no integer stays 380
  EXPECT_EQ(patches[3].startWL, 400);
}

TEST(CMXFMeasurementFile, NamespacePrefixesAndBrokenDocuments) {
  const std::string prefixed =
      "<x:CxF xmlns:x=\"urn:cxf\"><x:Object ObjectType=\"M0_Measurement\"><x:ReflectanceSpectrum>0.5"
      "</x:ReflectanceSpectrum></x:Object>";
  // The shared text leaves the root element open; closing it here makes the document complete.
  EXPECT_EQ(CMXFMeasurementFile::parsePatches(prefixed + "</x:CxF>").size(), 1u);
  // Cut off after the first object: what was complete is kept.
  EXPECT_EQ(CMXFMeasurementFile::parsePatches(prefixed + "<x:Object ObjectType=\"M0_Measurement\">").size(), 1u);
  EXPECT_TRUE(CMXFMeasurementFile::parsePatches("").empty());
  // The length is passed because the text begins with a zero byte, which would otherwise end it at
  // once.
  EXPECT_TRUE(CMXFMeasurementFile::parsePatches(std::string("\x00\xFF\xFE<", 4)).empty());
  EXPECT_TRUE(read({}).measuredLab.empty());
}

TEST(CMXFMeasurementFile, RefusesDoctypesAndEntities) {
  // The entities nest: a holds 4 numbers and b, c and d each repeat the one before six times, so
  // &d; would expand to 864 numbers. No patch may come out of it.
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE CxF [<!ENTITY a \"0.5 0.5 0.5 0.5\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;\">]>"
      "<CxF><Object ObjectType=\"M0_Measurement\"><ReflectanceSpectrum>&d;</ReflectanceSpectrum></Object></CxF>";
  EXPECT_TRUE(CMXFMeasurementFile::parsePatches(bomb).empty());
  // The spectrum is a plain 0.5 that would read without the doctype, so the empty result must come
  // from the doctype itself.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE CxF SYSTEM \"http://example.invalid/cxf.dtd\"><CxF><Object "
      "ObjectType=\"M0_Measurement\"><ReflectanceSpectrum>0.5</ReflectanceSpectrum></Object></CxF>";
  EXPECT_TRUE(CMXFMeasurementFile::parsePatches(external).empty());
  // An undeclared entity outside a DTD is an error like any other.
  EXPECT_TRUE(CMXFMeasurementFile::parsePatches(
                  "<CxF><Object ObjectType=\"M0_Measurement\"><ReflectanceSpectrum>&x;</ReflectanceSpectrum></Object></CxF>")
                  .empty());
}

TEST(SpectralToXYZ, BandsAndStarts) {
  const std::vector<double> white(36, 1.0);
  const auto xyz = spectralToXYZ(white, 380);
  // The 36 bands run from 380 to 730 nm in steps of 10. A reflectance of 1 throughout gives the
  // D50 white point, with Y scaled to 100.
  EXPECT_NEAR(xyz.y, 100, 1e-9);
  EXPECT_NEAR(xyz.x, 96.42, 0.05);
  EXPECT_NEAR(xyz.z, 82.49, 0.1);
  // 40 values from 380 use the first 36.
  EXPECT_NEAR(spectralToXYZ(std::vector<double>(40, 1.0), 380).y, 100, 1e-9);
  // From 400 the first two bands are left out.
  EXPECT_LT(spectralToXYZ(std::vector<double>(34, 1.0), 400).z, xyz.z);
  // The bands at 380 and 390 nm add almost nothing to Y, so it stays within 0.01 of 100 without
  // them.
  EXPECT_NEAR(spectralToXYZ(std::vector<double>(34, 1.0), 400).y, 100, 0.01);
  // Off the 10 nm grid a start is the band below it: the same readings give
  // the same colour, not one shifted by interpolation.
  std::vector<double> ramp;
  for (int i = 0; i < 35; ++i) ramp.push_back(0.05 + 0.025 * i);
  const struct {
    long long offGrid, band;
  } starts[] = {{371, 380}, {375, 380}, {385, 380}, {389, 380}, {395, 390}, {401, 400}, {735, 730}};
  for (const auto& s : starts) {
    const auto off = spectralToXYZ(ramp, s.offGrid), on = spectralToXYZ(ramp, s.band);
    // Exact equality is meant: both starts must use the same bands with the same readings, so not
    // even rounding may differ.
    EXPECT_EQ(off.x, on.x) << s.offGrid;
    EXPECT_EQ(off.y, on.y) << s.offGrid;
    EXPECT_EQ(off.z, on.z) << s.offGrid;
  }
  EXPECT_GT(spectralToXYZ({0.5}, 385).y, 0);  // one reading is one band

  const std::vector<double> one{1};
  // 370 and 740 are the nearest starts on the 10 nm grid outside the bands. The extreme values
  // check that working out the band index neither overflows nor reaches outside the tables; each
  // gives zero.
  for (long long start : {370LL, 740LL, -2147483648LL, 2147483647LL, 9223372036854775807LL}) {
    const auto none = spectralToXYZ(one, start);
    EXPECT_EQ(none.x + none.y + none.z, 0) << start;
  }
  EXPECT_EQ(spectralToXYZ({}, 380).y, 0);
}
