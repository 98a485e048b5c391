/*
 * Reads profile files of four kinds (.sch, .vlnc, .sdn and .cube) and checks what is made of them:
 * correction profiles for a sheet, or a curve install for the printer. Broken files must come back
 * as no value rather than as an exception or a curve with infinite numbers. The helpers write
 * well-formed files into the temporary home, and the tests then vary one thing at a time. Names
 * mostly come from the file, so file names and inner names differ on purpose.
 */
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"

#include "platform/core/Files.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

fs::path writeText(const std::string& name, std::string_view text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  return file;
}

// Has a curve, two soft-proof patches and no measured patches, so the ramps made from it have a
// target of two and an empty measured side.
shared::SorvaneChromeProfile correctionChrome() {
  shared::SorvaneChromeProfile p;
  p.profileName = "Warm";
  p.kind = shared::SorvaneChromeProfile::Kind::correction;
  p.correctionCurve = std::vector<double>{0, 40, 100};
  p.correctionCurveType = "POSITIVE";
  p.softProofLab = {CIELab(96, 0, 1), CIELab(12, 0, 0)};
  return p;
}

// Uses EXPECT, as a fatal ASSERT can't be used in a function that returns a value. If the write
// fails, the caller still gets the path and its own read then fails.
fs::path writeChrome(const std::string& name, const shared::SorvaneChromeProfile& profile) {
  const fs::path file = testsupport::temporaryHome() / name;
  EXPECT_TRUE(shared::SorvaneChromeProfileLibrary::write(profile, file));
  return file;
}

shared::SDNProcessFile process() {
  shared::SDNProcessFile p;
  p.correctionCurveType = "Positive";
  p.correctionCurveArray = std::vector<double>{0, 55, 100};
  p.targetCIELab = std::vector<CIELab>{CIELab(95, 0, 0)};
  return p;
}

}  // namespace

TEST(ProfileFiles, MalformedFilesReadAsNone) {
  const std::string quad256 = [] {
    std::string values;
    // One full ink channel of 256 values, 0 to 25500 in steps of 100, for the well-formed
    // component at the end of the test.
    for (int i = 0; i < 256; ++i) values += (i ? "," : "") + std::to_string(i * 100);
    return "[" + values + "]";
  }();
  // A process file whose curve is the given JSON text.
  const auto sdn = [](const std::string& curve) {
    auto json = process().toJSON();
    // 1e999 does not fit a double, so it can get into the file only as text. The marker is 7
    // characters and its quotes make 9, so the replace below takes out the whole quoted string and
    // leaves the bare curve.
    json["correctionCurveArray"] = "@curve@";
    std::string text = json.dump();
    return text.replace(text.find("\"@curve@\""), 9, curve);
  };
  // Besides broken syntax and wrong types, some files parse but hold unusable numbers. In
  // huge.cube the value 1e307 is finite, but table values are scaled to percent, and 1e309 is past
  // the largest double.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"notjson.sch", "{ not json"},
      {"wrongtype.sch", R"({"profileName": 7, "kind": "correction"})"},
      {"overflow.sch", R"({"profileName":"A","kind":"correction","correctionCurve":[0,1e999],"softProofLab":[]})"},
      {"notjson.vlnc", "[1, 2"},
      {"wrongtype.vlnc", R"({"inkList":"K","quad":[],"lab":[]})"},
      {"nochannels.vlnc", R"({"inkList":["K"],"quad":[],"lab":[[90,0,0]]})"},
      {"overflow.vlnc", R"({"inkList":["K"],"quad":[[0,1e999]],"lab":[]})"},
      {"nan.vlnc", R"({"inkList":["K"],"quad":[[NaN]],"lab":[]})"},
      {"notjson.sdn", "correction"},
      {"nocurve.sdn", sdn("[]")},
      {"overflow.sdn", sdn("[0, 1e999]")},
      {"nocurve.cube", "TITLE \"x\"\nLUT_1D_SIZE 0\n"},
      {"nan.cube", "LUT_1D_SIZE 2\nnan 0 0\nnan 0 0\n"},
      {"huge.cube", "LUT_1D_SIZE 2\n1e307 0 0\n1 1 1\n"},
      {"latin1.cube", "# Gr\xfc\x6e\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = writeText(c.name, c.text);
    const std::string ext = ProfileFiles::extension(file);
    if (ext == "sch") EXPECT_FALSE(ProfileFiles::readChromeProfile(file));
    else if (ext == "vlnc") EXPECT_FALSE(ProfileFiles::readInkComponent(file));
    else if (ext == "sdn") {
      // A process file may read well and still have no usable curve, so either step may turn it
      // down. The .cube branch allows the same two steps.
      const auto read = ProfileFiles::readProcessFile(file);
      EXPECT_FALSE(read && ProfileFiles::processFileProfile(*read, file));
    } else {
      const auto text = ProfileFiles::readText(file);
      EXPECT_FALSE(text && ProfileFiles::lookupTableCurve(*text));
    }
  }
  EXPECT_FALSE(ProfileFiles::readChromeProfile(testsupport::temporaryHome() / "missing.sch"));
  EXPECT_FALSE(ProfileFiles::readText(testsupport::temporaryHome() / "missing.cube"));
  // A well-formed ink component next to them does read.
  EXPECT_TRUE(ProfileFiles::readInkComponent(writeText("ok.vlnc", R"({"inkList":["K"],"quad":[)" + quad256 + R"(],"lab":[]})")));
}

TEST(ProfileFiles, CorrectionsMadeFromEachKindOfFile) {
  // The file name differs from the profileName Warm inside it, so the name check below shows that
  // the file name is used.
  const fs::path sch = writeChrome("Warm Tone.sch", correctionChrome());
  const auto chrome = ProfileFiles::readChromeProfile(sch);
  ASSERT_TRUE(chrome);
  const auto fromChrome = ProfileFiles::correctionProfile(*chrome, sch);
  ASSERT_TRUE(fromChrome);
  EXPECT_EQ(fromChrome->curve, (std::vector<double>{0, 40, 100}));
  EXPECT_EQ(fromChrome->name, "Warm Tone");
  EXPECT_EQ(fromChrome->processKind, ProcessKind::positive);  // any letter case
  ASSERT_TRUE(fromChrome->ramps);
  EXPECT_TRUE(fromChrome->ramps->measured.empty());
  EXPECT_EQ(fromChrome->ramps->target.size(), 2u);
  EXPECT_FALSE(fromChrome->curveDomain);
  EXPECT_FALSE(fromChrome->sourceURL);
  auto noCurve = *chrome;
  // An empty curve counts as no curve at all, though the optional itself is set.
  noCurve.correctionCurve = std::vector<double>{};
  EXPECT_FALSE(ProfileFiles::correctionProfile(noCurve, sch));

  const fs::path sdnFile = testsupport::temporaryHome() / "Pd.sdn";
  const auto bytes = process().encode();
  platform::writeFileAtomically(sdnFile, bytes);
  const auto sdn = ProfileFiles::readProcessFile(sdnFile);
  ASSERT_TRUE(sdn);
  const auto fromProcess = ProfileFiles::processFileProfile(*sdn, sdnFile);
  ASSERT_TRUE(fromProcess);
  EXPECT_EQ(fromProcess->name, "Pd");
  EXPECT_EQ(fromProcess->processKind, ProcessKind::positive);
  EXPECT_TRUE(fromProcess->ramps->measured.empty());
  EXPECT_EQ(fromProcess->ramps->target.size(), 1u);

  const fs::path cube = writeText("lin.cube", "LUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n");
  // Entries become percent: 0, 0.5 and 1 give 0, 50 and 100.
  const auto curve = ProfileFiles::lookupTableCurve(*ProfileFiles::readText(cube));
  ASSERT_TRUE(curve);
  const TileProfile fromCube = ProfileFiles::lookupTableProfile(*curve, cube, CorrectionDomain::positive);
  EXPECT_EQ(fromCube.curve, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(fromCube.name, "lin");
  // The domain passed in goes to curveDomain and leaves processKind alone. A table profile also
  // keeps its source file, which the .sch one above does not.
  EXPECT_EQ(fromCube.processKind, ProcessKind::negative);
  EXPECT_EQ(fromCube.curveDomain, CorrectionDomain::positive);
  EXPECT_EQ(fromCube.sourceURL, cube);
  EXPECT_FALSE(fromCube.ramps);
}

TEST(ProfileFiles, WhatAQuadProfileOrInkComponentInstalls) {
  auto quad = correctionChrome();
  quad.kind = shared::SorvaneChromeProfile::Kind::quad;
  quad.quadCurves = std::vector<std::vector<double>>{std::vector<double>(256, 10)};
  quad.inkList = std::vector<std::string>{"K"};
  quad.measuredLab = std::vector<CIELab>{CIELab(50, 0, 0)};
  const fs::path file = "/profiles/Base Name.sch";
  // curveName, else name, else the file's base name.
  quad.curveName = "Curve";
  // Both names are set at first and then removed one by one, so each step shows the next choice in
  // line.
  quad.name = "Named";
  EXPECT_EQ(ProfileFiles::curveInstall(quad, file).name, "Curve");
  quad.curveName.reset();
  EXPECT_EQ(ProfileFiles::curveInstall(quad, file).name, "Named");
  quad.name.reset();
  const auto install = ProfileFiles::curveInstall(quad, file);
  EXPECT_EQ(install.name, "Base Name");
  EXPECT_EQ(install.quadCurves, quad.quadCurves);
  EXPECT_EQ(install.inkList, quad.inkList);
  EXPECT_EQ(install.target.size(), 2u);
  EXPECT_EQ(install.measured, quad.measuredLab);
  EXPECT_EQ(install.chromeProfile, quad);

  VLNInkComponent component;
  component.inkList = {"K", "LK"};
  component.quad = {std::vector<double>(256, 1), std::vector<double>(256, 2)};
  component.lab = {{90, 1}, {80, 1}};  // rows of two values give no target
  auto fromComponent = ProfileFiles::curveInstall(component, "/x/Ink Set.vlnc");
  EXPECT_EQ(fromComponent.name, "Ink Set");
  EXPECT_TRUE(fromComponent.target.empty());
  EXPECT_FALSE(fromComponent.measured);
  EXPECT_FALSE(fromComponent.chromeProfile);
  // Rows of three or more values give a target patch and shorter ones are dropped, so the third
  // row lands at index 1.
  component.lab = {{90, 1, 2, 7}, {80}, {20, 0, -1}};
  fromComponent = ProfileFiles::curveInstall(component, "/x/Ink Set.vlnc");
  ASSERT_EQ(fromComponent.target.size(), 2u);
  EXPECT_EQ(fromComponent.target[1].L, 20);
  EXPECT_EQ(fromComponent.target[1].b, -1);
}
