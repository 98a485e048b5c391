#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"
#include "VelinorApp/Negatives/CorrectionCurveImport.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/DigitalNegativeModel.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using app::CorrectionDomain;
using shared::CIELab;

// Binary mode keeps the \r\n and the odd bytes of the test texts as written. The temporary stream
// closes at the end of its statement, so the file is complete before its path is returned.
fs::path writeFile(const std::string& name, const std::string& text) {
  const fs::path path = testsupport::temporaryHome() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

const std::string cubeBody = "LUT_1D_SIZE 3\n0.10 0.10 0.10\n0.40 0.40 0.40\n0.90 0.90 0.90\n";

// Plays the user who is asked for a curve's direction. The callback reads answer when it is
// called, so a test may change it between imports. It captures this, so the Asker has to outlive
// it.
struct Asker {
  int asked = 0;
  CorrectionDomain answer = CorrectionDomain::negative;
  app::CurveDomainQuestion question() {
    return [this](const fs::path&) {
      ++asked;
      return answer;
    };
  }
};

// The size check must be fatal, since the loop indexes both vectors. A fatal failure returns from
// this helper only, and the calling test goes on.
void expectCurve(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
}

TEST(CorrectionCurveImport, CubeDomainFromMarkerMemoryOrOneQuestion) {
  Asker asker;
  const auto positive = app::importCorrectionCurve(writeFile("pos.cube", "# VLN-DOMAIN: positive\n" + cubeBody),
                                                   asker.question());
  ASSERT_TRUE(positive);
  // A positive table is turned round for the negative: read backwards and subtracted from 100. The
  // rows 10, 40, 90 become 100 - 90, 100 - 40, 100 - 10, which is 10, 60, 90.
  expectCurve(positive->curve, {10, 60, 90});
  EXPECT_EQ(positive->curveName, "pos");
  EXPECT_FALSE(positive->originalMeasurements);
  // Marker and value may be in any mix of case, and the carriage return before the line feed must
  // not become part of the value.
  const auto negative = app::importCorrectionCurve(writeFile("neg.cube", "# vln-domain: Negative\r\n" + cubeBody),
                                                   asker.question());
  ASSERT_TRUE(negative);
  expectCurve(negative->curve, {10, 40, 90});
  EXPECT_EQ(asker.asked, 0);

  const fs::path unmarked = writeFile("unmarked.cube", cubeBody);
  // Positive differs from the Asker's default and flips the curve, so the second import shows by
  // its values that it used the remembered answer.
  asker.answer = CorrectionDomain::positive;
  const auto first = app::importCorrectionCurve(unmarked, asker.question());
  const auto second = app::importCorrectionCurve(unmarked, asker.question());
  EXPECT_EQ(asker.asked, 1);
  ASSERT_TRUE(first && second);
  expectCurve(first->curve, {10, 60, 90});
  expectCurve(second->curve, {10, 60, 90});
  EXPECT_EQ(app::CorrectionDomainMemory::domain(unmarked), CorrectionDomain::positive);
}

TEST(CorrectionCurveImport, ReadsTheCurveFilesOwnCubeExports) {
  Asker asker;
  const std::vector<double> curve{0, 12, 30, 55, 80, 100};
  struct Row {
    std::optional<CorrectionDomain> domain;
    const char* name;
    bool flipped;
    int asked;
  };
  // One Asker serves all rows, so the asked column is a running total. The unmarked row gets the
  // default answer, negative, and therefore stays unflipped.
  for (const Row& row : {Row{CorrectionDomain::positive, "positive.cube", true, 0},
                         Row{CorrectionDomain::negative, "negative.cube", false, 0},
                         Row{std::nullopt, "unmarked.cube", false, 1}}) {
    const app::PhotoshopCubeLUT lut(curve, std::nullopt, row.domain);
    ASSERT_TRUE(lut.outputCube) << row.name;
    // The expected values are read back from the exported text, so the comparison does not depend
    // on how many samples the export writes or how it rounds them.
    const auto values = app::DigitalNegativeRenderer::readCubeLUT(*lut.outputCube);
    ASSERT_TRUE(values) << row.name;
    const auto imported = app::importCorrectionCurve(writeFile(row.name, *lut.outputCube), asker.question());
    ASSERT_TRUE(imported) << row.name;
    expectCurve(imported->curve, row.flipped ? app::CorrectionCurveOrientation::flipped(*values) : *values);
    EXPECT_EQ(asker.asked, row.asked) << row.name;
  }
}

TEST(CorrectionCurveImport, UnreadableCubesGiveNothingAndAskNothing) {
  Asker asker;
  // Each text fails in its own way: no size line, a byte 0xE9 that is not valid UTF-8 before a
  // line feed, nothing at all, and a number that overflows. 1e307 is still a finite double, but as
  // a percentage it would be 1e309, beyond the largest double of about 1.8e308.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"nosize.cube", "0.1\n0.2\n"}, {"latin1.cube", "LUT_1D_SIZE 2\n# caf\xE9\n0.5\n0.6\n"}, {"empty.cube", ""},
           {"huge.cube", "LUT_1D_SIZE 2\n0.5\n1e307\n"}})
    EXPECT_FALSE(app::importCorrectionCurve(writeFile(name, text), asker.question())) << name;
  EXPECT_FALSE(app::importCorrectionCurve(testsupport::temporaryHome() / "missing.cube", asker.question()));
  EXPECT_EQ(asker.asked, 0);
}

// curveMember is spliced in right after the last member, so it must be empty or start with a comma
// for the JSON to stay valid.
std::string sdn(const std::string& type, const std::string& curveMember) {
  return R"({"version": 2, "correctionCurveType": ")" + type +
         R"(", "originalMeasurements": [], "avgWindowSize": 3, "desampleFactor": 1, "useManualCurve": false,
 "usePerceptualRendering": false, "useSCTV": false,
 "smoothedMeasurements": [{"L": 95, "a": 1, "b": 2}, {"L": 10, "a": 0, "b": 0}],
 "targetCIELab": [{"L": 96, "a": 0, "b": 0}])" +
         curveMember + "}";
}

TEST(CorrectionCurveImport, ProcessFilesAreUsedAsStoredWhateverTheirCurveType) {
  const std::string curve = R"(, "correctionCurveArray": [10, 40, 90])";
  const auto negative = app::importCorrectionCurve(writeFile("neg.sdn", sdn("negative", curve)), {});
  ASSERT_TRUE(negative);
  expectCurve(negative->curve, {10, 40, 90});
  ASSERT_TRUE(negative->originalMeasurements);
  // The two entries are those of smoothedMeasurements, as the file's own originalMeasurements
  // array is empty. The single corrected entry comes from targetCIELab.
  EXPECT_EQ(negative->originalMeasurements->size(), 2u);
  EXPECT_EQ(negative->correctedMeasurements->size(), 1u);
  // The type names the process; both processes of one wedge store one curve.
  const auto positive = app::importCorrectionCurve(writeFile("pos.SDN", sdn("positive", curve)), {});
  ASSERT_TRUE(positive);
  expectCurve(positive->curve, {10, 40, 90});

  // Without a curve, truncated, not JSON or with wrong types: nothing at all.
  const std::string full = sdn("negative", curve);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"nocurve.sdn", sdn("negative", "")},
           {"truncated.sdn", full.substr(0, full.size() / 2)},
           {"text.sdn", "not json"},
           {"types.sdn", sdn("negative", R"(, "correctionCurveArray": "10 40 90")")}})
    EXPECT_FALSE(app::importCorrectionCurve(writeFile(name, text), {})) << name;
}

TEST(DigitalNegativeModel, SegmentsLabelsAndSaveButton) {
  app::DigitalNegativeModel model;
  EXPECT_EQ(model.curveLabelText(), "Curve: none (straight negative)");
  EXPECT_EQ(model.saveButtonTitle(), "Save Negative");
  EXPECT_FALSE(model.saveButtonEnabled());
  // An empty curve counts as no curve, so the optional stays unset.
  model.curveUpdated({});
  EXPECT_FALSE(model.correctionCurve);
  model.curveUpdated({0, 50, 100});
  EXPECT_EQ(model.curveLabelText(), "Curve: Linearization curve");

  model.showOpenedImage(platform::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 3000, 2000}), "photo");
  EXPECT_NEAR(model.previewCIImage->extent().width, 1600, 1);
  EXPECT_EQ(model.proposedNegativeName(), "photo-VLN negative");
  struct Row {
    std::optional<int> segment;
    int mode;
    const char* title;
    bool enabled;
  };
  // Segment 7 and no selection at all both fall back on mode 2. Modes 3 and 4 cannot be saved here
  // because no ramp has arrived yet.
  for (const Row& row : {Row{0, 0, "Save Negative", false}, Row{1, 1, "Save Negative", false},
                         Row{2, 2, "Save Negative", true}, Row{3, 3, "Save Soft Proof", false},
                         Row{4, 4, "Save Soft Proof", false}, Row{7, 2, "Save Negative", true},
                         Row{std::nullopt, 2, "Save Negative", true}}) {
    model.selectedSegment = row.segment;
    EXPECT_EQ(model.previewMode(), row.mode);
    EXPECT_EQ(model.saveButtonTitle(), row.title);
    EXPECT_EQ(model.saveButtonEnabled(), row.enabled) << row.mode;
  }
  // One ramp replaces only the measured one; the corrected one comes reversed.
  model.colorRampsUpdated({{CIELab(95, 0, 2), CIELab(12, 0, 0)}});
  EXPECT_TRUE(model.correctedMeasurements.empty());
  model.selectedSegment = 4;
  EXPECT_TRUE(model.saveButtonEnabled());  // the measured ramp stands in
  ASSERT_TRUE(model.previewRecipe());
  // The empty first ramp leaves the two measured patches alone. The second arrives dark to light,
  // so after the reversal L 97 stands in front.
  model.colorRampsUpdated({{}, {CIELab(10, 0, 0), CIELab(97, 0, 0)}});
  EXPECT_EQ(model.correctedMeasurements.front().L, 97);
  EXPECT_EQ(model.originalMeasurements.size(), 2u);
  // The plain picture needs no rendering, so mode 0 has no recipe even with both ramps present.
  model.selectedSegment = 0;
  EXPECT_FALSE(model.previewRecipe());
}

TEST(DigitalNegativeModel, FailedImportLeavesEverythingAsItWas) {
  app::DigitalNegativeModel model;
  model.curveUpdated({5, 95});
  model.originalMeasurements = {CIELab(90, 0, 0)};
  const auto imported = app::importCorrectionCurve(writeFile("nocurve.sdn", sdn("negative", "")), {});
  // The model is touched only on success, so the curve and the single patch set above show whether
  // a failed import leaks through.
  if (imported) model.takeImport(*imported);
  EXPECT_EQ(model.originalMeasurements.size(), 1u);
  EXPECT_EQ(model.curveLabelText(), "Curve: Linearization curve");
  EXPECT_EQ(app::couldNotSaveInformative("a.tif"), "a.tif could not be written.");
}

}  // namespace
