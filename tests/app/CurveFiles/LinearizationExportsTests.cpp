/*
 * Drives the save actions of the linearization exports with scripted panels and compares the
 * written files with what the profile and curve builders give for the same data. A snapshot
 * supplies measurements, target and correction; a fixture supplies the services. Panel answers
 * have to be set before the save call that uses them, and alerts and requests pile up in the
 * fixture, so the indexes and counts in a test depend on the order of its calls. Correction
 * direction matters throughout: negative and positive snapshots hold the same numbers but export
 * different curves.
 */
#include "VelinorApp/CurveFiles/DNProcessICC.hpp"
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/LinearizationExports.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"

#include "ICCTestSupport.hpp"
#include "platform/core/UserDefaults.hpp"

#include <gtest/gtest.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

class ScriptedProcessPanel : public ProcessProfileSavePanel {
 public:
  // Records what the caller asked for before answering. With no file set, the response stays as
  // default constructed, which the tests use as a cancel. The check box comes back as it was shown
  // unless untick is set, and a panel shown without one answers false.
  Answer run(const platform::FilePanelRequest& request, std::optional<bool> checkBox) override {
    requests.push_back(request);
    shownCheckBox.push_back(checkBox);
    Answer answer;
    if (file) answer.response = {true, {*file}};
    answer.checkBoxOn = untick ? false : checkBox.value_or(false);
    return answer;
  }
  std::optional<fs::path> file;
  bool untick = false;
  std::vector<platform::FilePanelRequest> requests;
  std::vector<std::optional<bool>> shownCheckBox;
};

// Snapshots list measurements from the paper to the darkest step, the reverse of the shared ramp's
// order.
std::vector<shared::CIELab> paperFirstRamp(int count) {
  auto ramp = curvefiles_test::grayRamp(count);
  std::reverse(ramp.begin(), ramp.end());
  return ramp;
}

LinearizationExportSnapshot snapshot(CorrectionCurveType type = CorrectionCurveType::negative) {
  LinearizationExportSnapshot s;
  s.smoothedMeasurements = paperFirstRamp(21);
  s.targetCIELab = paperFirstRamp(21);
  std::vector<double> correction(256);
  // Percent values rising from 0 at index 0 to 100 at index 255, with about 61.7 at 128. The bend
  // matters: on a straight line, reversing and complementing would give the same curve back, and a
  // mix-up of direction would go unnoticed.
  for (int i = 0; i < 256; ++i) correction[std::size_t(i)] = 100.0 * std::pow(i / 255.0, 0.7);
  s.correctionCurveArray = correction;
  s.correctionCurveType = type;
  return s;
}

// One presenter serves both alerts and file panels. The services hold pointers to it, so a copied
// fixture would still point at the presenter of the first.
struct Fixture {
  platform::ScriptedPresenter presenter;
  ScriptedProcessPanel panel;
  CurveFilesServices services;
  Fixture() {
    services.alerts = &presenter;
    services.panels = &presenter;
  }
  // Hands out a pointer to the fixture's own panel, so the result must not outlive the fixture.
  LinearizationExports exports(LinearizationExportSnapshot s) { return LinearizationExports(std::move(s), services, &panel); }
};

fs::path home(const std::string& name) { return testsupport::temporaryHome() / name; }

}  // namespace

TEST(LinearizationExports, GrayRampProfileTakesTheCorrectionAsToneCurve) {
  Fixture f;
  const auto s = snapshot();
  f.presenter.answerPanel({home("Glossy.icc")});
  f.exports(s).saveICC("Step21.txt");
  EXPECT_EQ(f.presenter.panelsShown()[0].suggestedName, "Step21.txt");
  EXPECT_EQ(f.presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"icc"});
  // The correction counts from the paper, the profile's tone curve from the
  // darkest device value: device x takes ramp position 1 - c(1 - x).
  const std::vector<double>& c = *s.correctionCurveArray;
  std::vector<double> tone;
  // The first entry is 1 - 100/100 = 0 and the last 1 - 0/100 = 1, so the tone curve still rises.
  for (std::size_t k = 0; k < c.size(); ++k) tone.push_back(1 - c[c.size() - 1 - k] / 100);
  // Turned round to start at the darkest step, in line with the tone curve.
  const std::vector<shared::CIELab> ramp(s.smoothedMeasurements->rbegin(), s.smoothedMeasurements->rend());
  // The profile is named after the chosen file, "Glossy", not after the suggested "Step21.txt".
  EXPECT_EQ(platform::readFile(home("Glossy.icc")), GrayRampICCBuilder_TRC_LABPCS::makeProfileData(ramp, "Glossy", 33, tone));

  // Already in 0 to 1: the same tone curve.
  auto unit = s;
  unit.correctionCurveArray = c;
  for (double& v : *unit.correctionCurveArray) v /= 100;
  f.presenter.answerPanel({home("Unit.icc")});
  f.exports(unit).saveICC("x");
  EXPECT_EQ(platform::readFile(home("Unit.icc")), GrayRampICCBuilder_TRC_LABPCS::makeProfileData(ramp, "Unit", 33, tone));

  auto without = s;
  without.correctionCurveArray.reset();
  f.exports(without).saveICC("x");
  // Without a correction no panel opens, so the count stays at the two saves above.
  EXPECT_EQ(f.presenter.panelsShown().size(), 2u);

  // A write that fails says so.
  f.presenter.answerPanel({home("missing") / "a.icc"});
  // The folder does not exist, so the failure comes after the panel was answered and has to reach
  // the user as an alert.
  f.exports(s).saveICC("x");
  ASSERT_EQ(f.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(f.presenter.alertsShown()[0].messageText, "Could not save file");
}

TEST(LinearizationExports, SoftProofProfiles) {
  Fixture f;
  f.presenter.answerPanel({home("Glossy-final-softproof.icc")});
  f.exports(snapshot()).saveSoftProofICC(SoftProofICCKind::final, "Glossy.txt");
  const auto panel = f.presenter.panelsShown()[0];
  // Here the measurement's extension is dropped before the suffix is added, whereas saveICC
  // suggests the name just as it was passed.
  EXPECT_EQ(panel.suggestedName, "Glossy-final-softproof.icc");
  EXPECT_EQ(panel.message,
            "In Photoshop, choose this profile under View ▸ Proof Setup ▸ Custom and tick Preserve RGB Numbers, so the "
            "image's values are proofed as what they print through the output curve.");
  EXPECT_TRUE(fs::exists(home("Glossy-final-softproof.icc")));

  auto shortRamp = snapshot();
  // 15 and 16 steps sit on either side of the minimum. Below it the soft proof writes nothing and
  // shows no alert, unlike the process profile, which explains itself.
  shortRamp.smoothedMeasurements = paperFirstRamp(15);
  f.presenter.answerPanel({home("short.icc")});
  f.exports(shortRamp).saveSoftProofICC(SoftProofICCKind::measured, "x");
  EXPECT_FALSE(fs::exists(home("short.icc")));
  EXPECT_TRUE(f.presenter.alertsShown().empty());
  shortRamp.smoothedMeasurements = paperFirstRamp(16);
  f.presenter.answerPanel({home("sixteen.icc")});
  f.exports(shortRamp).saveSoftProofICC(SoftProofICCKind::measured, "x");
  EXPECT_TRUE(fs::exists(home("sixteen.icc")));
}

TEST(LinearizationExports, ProcessProfileCheckBoxRoundTrip) {
  Fixture f;
  auto& defaults = platform::UserDefaults::standard();
  // The first save relies on the key being absent, so nothing may store it earlier in the same
  // defaults.
  EXPECT_FALSE(defaults.object(LinearizationExports::leavesPureWhiteUnprintedKey));
  f.panel.file = home("neg.icc");
  f.panel.untick = true;
  f.exports(snapshot()).saveDNProcessProfile("Step21.TXT");
  ASSERT_EQ(f.panel.shownCheckBox.size(), 1u);
  EXPECT_EQ(f.panel.shownCheckBox[0], true);  // absent: on
  // The extension is removed whatever its letter case: "Step21.TXT" becomes "Step21".
  EXPECT_EQ(f.panel.requests[0].suggestedName, "Step21-digital-negative.icc");
  EXPECT_NE(f.panel.requests[0].message.find("The driver receives the corrected negative. "), std::string::npos);
  EXPECT_EQ(defaults.boolValue(LinearizationExports::leavesPureWhiteUnprintedKey), false);
  const auto written = platform::readFile(home("neg.icc"));
  // The final false is the unticked box, so these bytes show that the panel's answer reaches the
  // profile as well as the defaults.
  EXPECT_EQ(written, DNProcessICC::makeProfileData(*snapshot().smoothedMeasurements, snapshot().targetCIELab,
                                                   DNRampOrientation::paperFirst, DNProcessPolarity::negativeWorking,
                                                   "neg", 2.2, false));
  f.panel.untick = false;
  f.panel.file.reset();  // cancelled: nothing stored
  f.exports(snapshot()).saveDNProcessProfile("Step21");
  // The choice stored by the previous save is now the state the box opens with.
  EXPECT_EQ(f.panel.shownCheckBox[1], false);
  EXPECT_EQ(defaults.boolValue(LinearizationExports::leavesPureWhiteUnprintedKey), false);

  // A stored value that is not a Boolean reads as on.
  defaults.setString(LinearizationExports::leavesPureWhiteUnprintedKey, "NO");
  EXPECT_TRUE(LinearizationExports::leavesPureWhiteUnprinted());

  // Positive: no check box, the option on, the message says positive.
  f.panel.file = home("pos.icc");
  f.exports(snapshot(CorrectionCurveType::positve)).saveDNProcessProfile("Step21");
  // An empty optional means no box at all, which is different from a box shown unticked.
  EXPECT_EQ(f.panel.shownCheckBox[2], std::nullopt);
  EXPECT_NE(f.panel.requests[2].message.find("corrected positive. "), std::string::npos);
  curvefiles_test::expectToolsAccept(home("pos.icc"));
}

TEST(LinearizationExports, ProcessProfileExplainsFailures) {
  Fixture f;
  auto s = snapshot();
  s.smoothedMeasurements.reset();
  f.exports(s).saveDNProcessProfile("x");
  s = snapshot();
  s.targetCIELab.clear();
  f.exports(s).saveDNProcessProfile("x");
  s = snapshot();
  s.smoothedMeasurements = paperFirstRamp(12);
  // A file is chosen here, so its absence at the end comes from the step check and not from a
  // cancelled panel.
  f.panel.file = home("twelve.icc");
  f.exports(s).saveDNProcessProfile("x");
  f.panel.file = home("missing") / "a.icc";
  f.exports(snapshot()).saveDNProcessProfile("x");
  const auto alerts = f.presenter.alertsShown();
  // Stops the test before the indexing below; the alerts are in the order of the four calls.
  ASSERT_EQ(alerts.size(), 4u);
  for (const auto& alert : alerts) EXPECT_EQ(alert.messageText, "The process profile was not saved");
  EXPECT_EQ(alerts[0].informativeText, "There are no smoothed measurements to build it from. Open a measurement file first.");
  EXPECT_EQ(alerts[1].informativeText, "There is no target ramp yet. Choose an output curve first.");
  EXPECT_EQ(alerts[2].informativeText, "The profile needs at least 16 steps; this measurement has 12.");
  // This text comes from the failed write, so only its presence is checked.
  EXPECT_FALSE(alerts[3].informativeText.empty());
  EXPECT_FALSE(fs::exists(home("twelve.icc")));
}

TEST(LinearizationExports, CurvesAndCubeFollowTheDomain) {
  Fixture f;
  const auto negative = snapshot(CorrectionCurveType::negative);
  const auto positive = snapshot(CorrectionCurveType::positve);
  // A negative's correction goes to the finished negative as stored; a
  // positive's to the positive, as the renderer applies it: 100 - c(255 - i).
  const auto& stored = *negative.correctionCurveArray;
  std::vector<double> toPositive(256);
  // The ends stay put: index 0 gives 100 - stored[255] = 0 and index 255 gives 100 - 0 = 100. In
  // between the bend flips, with index 127 giving about 100 - 61.7 = 38.3.
  for (std::size_t i = 0; i < 256; ++i) toPositive[i] = 100 - stored[255 - i];
  EXPECT_EQ(f.exports(negative).correctionForExport(), stored);
  EXPECT_EQ(f.exports(positive).correctionForExport(), toPositive);

  f.presenter.answerPanel({home("neg.acv")});
  f.exports(negative).saveCorrectionACV();
  PhotoshopCurve_UInt16 asStored(acvType::correction, stored, true);
  EXPECT_EQ(platform::readFile(home("neg.acv")), acvPacker::pack(asStored.acvWords()));
  f.presenter.answerPanel({home("pos.acv")});
  f.exports(positive).saveCorrectionACV();
  PhotoshopCurve_UInt16 appliedToPositive(acvType::correction, toPositive, false);
  EXPECT_EQ(platform::readFile(home("pos.acv")), acvPacker::pack(appliedToPositive.acvWords()));
  // Both rise, ends too: neither file inverts the image it is applied to.
  for (const char* name : {"neg.acv", "pos.acv"}) {
    const auto rising = PhotoshopCurve_UInt16::load(home(name), &f.presenter).compCurvePoints;
    ASSERT_GE(rising.size(), 3u) << name;
    EXPECT_EQ(rising.front(), (ACVPoint{0, 0})) << name;
    EXPECT_EQ(rising.back(), (ACVPoint{255, 255})) << name;
    // The first number of a point is its output value, so this demands that outputs strictly rise.
    for (std::size_t i = 1; i < rising.size(); ++i) EXPECT_GT(rising[i].first, rising[i - 1].first) << name << " " << i;
  }
  EXPECT_EQ(f.presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"acv"});
  EXPECT_EQ(f.presenter.panelsShown()[0].suggestedName, "");

  f.presenter.answerPanel({home("measured.acv")});
  f.exports(negative).saveMeasuredSoftProofACV();
  f.presenter.answerPanel({home("target.acv")});
  f.exports(negative).saveTargetSoftProofACV();
  EXPECT_TRUE(fs::exists(home("measured.acv")) && fs::exists(home("target.acv")));

  f.presenter.answerPanel({home("c.cube")});
  f.exports(positive).saveCubeLUT();
  const auto cube = platform::readFileText(home("c.cube"));
  EXPECT_NE(cube.find("LUT_1D_SIZE 33\n"), std::string::npos);
  // The cube writer adds this comment line when it is given a domain; this export leaves it out.
  EXPECT_EQ(cube.find("VLN-DOMAIN"), std::string::npos);
  // The last row is 12 characters long, counting its newline.
  EXPECT_EQ(cube.substr(cube.size() - 12), "1.0 1.0 1.0\n");  // the positive's correction rises to 1

  f.presenter.answerPanel({home("missing") / "x.acv"});
  f.exports(negative).saveCorrectionACV();
  // Exactly one alert also proves that every earlier save and load in this test went through
  // silently.
  ASSERT_EQ(f.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(f.presenter.alertsShown()[0].messageText, "Could not save curve file!");

  auto none = negative;
  none.correctionCurveArray.reset();
  none.smoothedMeasurements.reset();
  none.targetCIELab.clear();
  // Counted beforehand, so the four calls without data can be shown to open no panel.
  const auto panels = f.presenter.panelsShown().size();
  f.exports(none).saveCorrectionACV();
  f.exports(none).saveCubeLUT();
  f.exports(none).saveMeasuredSoftProofACV();
  f.exports(none).saveTargetSoftProofACV();
  EXPECT_EQ(f.presenter.panelsShown().size(), panels);
}
