/*
 * Runs component curve saving end to end against real files in a temporary folder, with a scripted
 * presenter in place of dialogs and a recording desktop in place of the file browser. Each test
 * fills a profile with components, scripts the answer to the save panel, and only then saves. It
 * then checks the written files, the alert texts, the opened or revealed paths and the capped
 * records left in the map. That map is shared between rig and saver, so what a save adds to it or
 * leaves in it shows up in the rig.
 */
#include "VelinorApp/CurveEditors/ComponentCurveSaver.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include "tests/app/CurveEditors/RecordingDesktop.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Curves = std::vector<std::vector<double>>;

// Owns everything a saver works on, so results can be read back after the temporary saver is gone.
// The saver gets pointers to the presenter and desktop held here, so it must not outlive its rig.
struct Rig {
  platform::ScriptedPresenter presenter;
  curveeditors_test::RecordingDesktop desktop;
  app::VLN_Profile profile;
  std::map<int, std::vector<app::CappedChannel>> capped;
  fs::path folder;
  // A second rig in the same test passes its own name, so checks such as an empty folder are not
  // upset by files the first rig wrote.
  explicit Rig(const std::string& name = "out") : folder(testsupport::temporaryHome() / name) {
    fs::create_directories(folder);
  }
  app::ComponentCurveSaver saver() {
    app::CurveFilesServices services;
    services.alerts = &presenter;
    services.panels = &presenter;
    services.desktop = &desktop;
    return app::ComponentCurveSaver(profile, capped, services);
  }
  // A component of eight ramps; K above full ink on its last `over` steps.
  void add(const std::string& name, int over = 0) {
    auto component = std::make_shared<app::VLN_InkComponent>(name);
    component->inkList = std::vector<std::string>{"# K Curve",  "# C Curve",  "# M Curve",  "# Y Curve",
                                                  "# LC Curve", "# LM Curve", "# LK Curve", "# LLK Curve"};
    Curves curves;
    for (int c = 0; c < 8; ++c) {
      std::vector<double> channel(256);
      // The ramps peak at 60000 for K, 55000 for C and so on down to 25000 for LLK, all below full
      // ink at 65535, so nothing is capped unless `over` is set.
      for (int s = 0; s < 256; ++s) channel[std::size_t(s)] = (60000.0 - 5000 * c) * s / 255;
      curves.push_back(channel);
    }
    // With `over` at 3 this sets steps 253 to 255 to 70000; with 0 the loop starts at 256 and does
    // nothing.
    for (int s = 256 - over; s < 256; ++s) curves[0][std::size_t(s)] = 70000;
    component->curveArray = curves;
    std::vector<shared::CIELab> lab;
    // Lightness falls from 95 to 5 over the 21 patches, lightest first.
    for (int i = 0; i < 21; ++i) lab.emplace_back(95 - 4.5 * i, 0.5, -1);
    component->labArray = lab;
    profile.inkComponents.push_back(component);
  }
};

// Runs a jq filter on a saved file. The -c flag puts the result on one line and jq ends it with a
// newline, which is why expected strings end in \n. A failed run marks the test failed but still
// returns the output.
std::string jq(const fs::path& file, const std::string& filter) {
  const auto result = curvefiles_test::runTool("jq", {"-c", filter, file.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return result.standardOutput;
}

TEST(ComponentCurveSaver, IndividualQuadFilesAreCappedAndReported) {
  Rig rig;
  rig.add("Warm", 3);
  rig.presenter.answerPanel({rig.folder});
  rig.saver().save(app::ComponentSaveMode::individualQuadFiles, false);
  const fs::path file = rig.folder / "Warm.quad";
  ASSERT_TRUE(fs::exists(file));
  const auto document = app::QuadDataFile::read(file);
  ASSERT_TRUE(document && document->inputQuadCurveArray);
  ASSERT_EQ(document->inputQuadCurveArray->size(), 8u);
  // K's last step went in as 70000 and must come back as exactly full ink.
  EXPECT_EQ((*document->inputQuadCurveArray)[0][255], 65535);
  EXPECT_EQ(document->rawQuadData[0], "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(document->rawQuadData[1], "# ");
  EXPECT_EQ(rig.desktop.opened, std::vector<fs::path>{rig.folder});
  const auto alerts = rig.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Some Steps Were Saved at 100%");
  EXPECT_EQ(alerts[0].informativeText, "K was above 100% in the last 3 steps; saved at 100%.");
  // The excess found during this save goes into the alert and is not left behind as a record.
  EXPECT_TRUE(rig.capped.empty());
  EXPECT_EQ(rig.presenter.panelsShown()[0].prompt, "Choose Save Folder");
}

TEST(ComponentCurveSaver, SameNamesAreNotOverwrittenAndFailuresAreListed) {
  Rig rig;
  rig.add("Warm");
  rig.add("Warm");
  rig.add("Short");
  // Cutting C to 10 steps while the other channels keep 256 makes this component fail to save.
  rig.profile.inkComponents[2]->curveArray->at(1).resize(10);
  rig.presenter.answerPanel({rig.folder});
  rig.saver().save(app::ComponentSaveMode::individualQuadFiles, false);
  auto alerts = rig.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Some Components Were Not Saved");
  EXPECT_NE(alerts[0].informativeText.find("Warm: another component of this name was already saved as \u201CWarm.quad\u201D."),
            std::string::npos);
  // Failures are listed one per line in component order, so the entry for Short starts right after
  // the first line break. If that entry were missing, find would return npos and the comparison
  // would fail.
  EXPECT_EQ(alerts[0].informativeText.find("Short: "), alerts[0].informativeText.find('\n') + 1);
  EXPECT_TRUE(alerts[0].informativeText.ends_with("\n\nThe other components were saved."));

  // Every one failing: nothing opened, no report.
  Rig none("none");
  none.add("Empty");
  // Without ink names the only component cannot be saved, which makes this a total failure rather
  // than a partial one.
  none.profile.inkComponents[0]->inkList = std::vector<std::string>{};
  // A record from before the save: channel name, number of steps, whether they are the last steps,
  // and whether Black Boost caused them.
  none.capped[0] = {{"K", 1, false, true}};
  none.presenter.answerPanel({none.folder});
  none.saver().save(app::ComponentSaveMode::individualQuadFiles, false);
  alerts = none.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Components Not Saved");
  EXPECT_TRUE(alerts[0].informativeText.ends_with("\n\nNothing was saved."));
  EXPECT_TRUE(none.desktop.opened.empty());
  EXPECT_EQ(none.capped.size(), 1u);  // kept for the next save that writes
}

TEST(ComponentCurveSaver, ComponentFilesAreJSONWithoutInkOrNotes) {
  Rig rig;
  rig.add("Warm");
  rig.add("Warm");
  rig.add("No Lab");
  // A component without Lab values gets no component file.
  rig.profile.inkComponents[2]->labArray.reset();
  rig.presenter.answerPanel({rig.folder});
  rig.saver().save(app::ComponentSaveMode::individualComponentFiles, false);
  const fs::path file = rig.folder / "Warm.vlnc";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(rig.folder / "No Lab.vlnc"));
  EXPECT_EQ(jq(file, "[has(\"ink\"), has(\"notes\"), (.inkList | length), (.quad | length), (.lab | length), .lab[0]]"),
            "[false,false,8,8,21,[95,0.5,-1]]\n");
  // The single alert is due to the second Warm, whose file name is already taken; the rig below
  // shows that missing Lab values alone raise none.
  const auto alerts = rig.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Some Components Were Not Saved");
  EXPECT_EQ(rig.desktop.opened, std::vector<fs::path>{rig.folder});

  Rig nothing("nothing");
  nothing.add("No Lab");
  nothing.profile.inkComponents[0]->labArray.reset();
  nothing.capped[0] = {{"K", 1, false, false}};
  nothing.presenter.answerPanel({nothing.folder});
  nothing.saver().save(app::ComponentSaveMode::individualComponentFiles, false);
  EXPECT_TRUE(fs::is_empty(nothing.folder));
  // Skipping a component for lack of Lab values is not a failure: the folder is still opened and
  // no alert appears. Since no file was written, the capped record stays.
  EXPECT_EQ(nothing.desktop.opened, std::vector<fs::path>{nothing.folder});
  EXPECT_TRUE(nothing.presenter.alertsShown().empty());
  EXPECT_EQ(nothing.capped.size(), 1u);
}

TEST(ComponentCurveSaver, CombinedProfileWritesTheVlnAndItsEncodedQuad) {
  Rig rig;
  rig.add("Warm");
  // Warm itself stays below full ink, so the Black Boost text in the alert can come only from this
  // record.
  rig.capped[0] = {{"K", 12, true, true}};
  // This mode asks for a file rather than a folder; the .quad is written beside the chosen .vln
  // under the same stem.
  rig.presenter.answerPanel({rig.folder / "Tone.vln"});
  rig.saver().save(app::ComponentSaveMode::combinedProfile, false);
  EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, "CustomCurve");
  EXPECT_EQ(rig.presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"vln"});
  ASSERT_TRUE(fs::exists(rig.folder / "Tone.vln"));
  ASSERT_TRUE(fs::exists(rig.folder / "Tone.quad"));
  // The profile had no encoded curve of its own, so the .vln has none.
  EXPECT_EQ(jq(rig.folder / "Tone.vln", "[has(\"encodedQuad\"), (.VLNInkComponents | keys)]"), "[false,[\"Warm\"]]\n");
  const auto quad = app::QuadDataFile::read(rig.folder / "Tone.quad");
  ASSERT_TRUE(quad && quad->inputQuadCurveArray);
  EXPECT_EQ(quad->inputQuadCurveArray->size(), 8u);
  EXPECT_EQ(rig.desktop.revealed, std::vector<fs::path>{rig.folder / "Tone.vln"});
  const auto alerts = rig.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText,
            "Black Boost pushed K past 100% in the last 12 steps; saved at 100%.\n\nFor more headroom, lower Black Boost "
            "and save again.");

  // Cancelled: nothing written, the records stay.
  Rig cancelled("cancelled");
  cancelled.add("Warm", 2);
  cancelled.presenter.cancelPanel();
  cancelled.saver().save(app::ComponentSaveMode::combinedProfile, true);
  // The map started empty, so this record was made by the save call itself, from K's two steps at
  // 70000, and cancelling the panel does not remove it.
  EXPECT_EQ(cancelled.capped.size(), 1u);
  EXPECT_TRUE(cancelled.presenter.alertsShown().empty());
  // An index of -1 also gives a usable mode, the combined profile.
  EXPECT_EQ(app::componentSaveMode(-1), app::ComponentSaveMode::combinedProfile);
  EXPECT_EQ(app::componentSaveMode(0), app::ComponentSaveMode::individualQuadFiles);
}

}  // namespace
