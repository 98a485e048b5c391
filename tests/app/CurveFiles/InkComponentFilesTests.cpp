/*
 * Checks how ink component files are written and how component lists pass through JSON and the
 * archive form. Saves run through a scripted presenter that stands in for both panels and alerts,
 * and the saved file is read with jq, so its format is judged by an independent parser. The
 * failure cases separate data that cannot be written, a write that fails and a panel the user
 * cancels.
 */
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/InkComponentSaveManager.hpp"
#include "VelinorApp/CurveFiles/InkComponents.hpp"

#include "CurveFilesToolSupport.hpp"
#include "QuadTestSupport.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

namespace {

// The notes are set on purpose, so that the save test can show they do not reach the file.
std::shared_ptr<QuadDataFile> twoInkCurve() {
  auto curve = std::make_shared<QuadDataFile>();
  curve->fileName = "warm.quad";
  curve->inkList = {"# K Curve", "# LK Curve"};
  curve->outputQuadCurveArray = QuadCurves{curvefiles_test::rampChannel(40000), curvefiles_test::rampChannel(20000)};
  curve->quadNotes = "a note";
  return curve;
}

// L* falls from 100 to 10 in steps of 4.5, so sample 2 is 100 - 9 = 91. These values are exact in
// binary and can be compared as text.
std::vector<shared::CIELab> ramp21() {
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 21; ++i) lab.emplace_back(100 - 4.5 * i, 0.25, -0.5);
  return lab;
}

// With -c jq prints each result on one line with a newline after it, which the expected strings
// include.
std::string jq(const std::filesystem::path& file, const std::string& filter) {
  const auto result = curvefiles_test::runTool("jq", {"-c", filter, file.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  return result.standardOutput;
}

}  // namespace

TEST(InkComponentFiles, SavedFileHoldsInkListQuadAndLab) {
  platform::ScriptedPresenter presenter;
  CurveFilesServices services;
  services.alerts = &presenter;
  services.panels = &presenter;
  const auto file = testsupport::temporaryHome() / "warm.vlnc";
  // The answer has to be queued before save asks for a file.
  presenter.answerPanel({file});
  InkComponentSaveManager(twoInkCurve(), ramp21()).save(services);
  ASSERT_EQ(presenter.panelsShown().size(), 1u);
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"vlnc"});
  EXPECT_TRUE(presenter.panelsShown()[0].canCreateDirectories);
  EXPECT_TRUE(presenter.alertsShown().empty());

  EXPECT_EQ(jq(file, "[(.inkList|length), (.quad|length), (.quad[0]|length), (.quad[1]|length), (.lab|length), (.lab[3]|length)]"),
            "[2,2,256,256,21,3]\n");
  EXPECT_EQ(jq(file, "[has(\"ink\"), has(\"notes\")]"), "[false,false]\n");
  EXPECT_EQ(jq(file, ".lab[2]"), "[91,0.25,-0.5]\n");
  EXPECT_EQ(platform::readFileText(file).find('\n'), std::string::npos);  // compact
}

TEST(InkComponentFiles, EmptyCurvesAndFailures) {
  platform::ScriptedPresenter presenter;
  CurveFilesServices services;
  services.alerts = &presenter;
  services.panels = &presenter;
  auto curve = twoInkCurve();
  curve->outputQuadCurveArray.reset();
  // A curve file without output curves still writes the quad key, as an empty array.
  EXPECT_EQ(nlohmann::json::parse(InkComponentSaveManager(curve, {}).fileText())["quad"], nlohmann::json::array());

  // A value that is not a number: not saved, and said so.
  auto bad = ramp21();
  bad[4].L = NAN;
  InkComponentSaveManager(twoInkCurve(), bad).save(services);
  // The data is checked before the panel opens, so the user is not asked for a place for a file
  // that cannot be made. The alert names the bad entry by its index.
  EXPECT_TRUE(presenter.panelsShown().empty());
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Could not save file");
  EXPECT_NE(presenter.alertsShown()[0].informativeText.find("lab[4]"), std::string::npos);

  // A failed write keeps the old file and warns.
  const auto file = testsupport::temporaryHome() / "missing" / "warm.vlnc";
  presenter.answerPanel({file});
  InkComponentSaveManager(twoInkCurve(), ramp21()).save(services);
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "Could not save file");
  EXPECT_FALSE(presenter.alertsShown()[1].informativeText.empty());

  presenter.cancelPanel();
  InkComponentSaveManager(twoInkCurve(), ramp21()).save(services);
  // Cancelling is not a failure: the count stays at the two alerts from before.
  EXPECT_EQ(presenter.alertsShown().size(), 2u);
}

TEST(InkComponentFiles, ComponentListsInJSONAndArchive) {
  const auto component = nlohmann::json::parse(
      R"({"name":"Warm","labArray":[{"L":95.5,"a":0.25,"b":1.5}],"curveArray":[[0,100]],"blackInkType":2})");
  const auto list = InkComponents::fromJSON({{"profiles", {component, component}}});
  ASSERT_EQ(list.profiles.size(), 2u);
  // The media type is stored as a number, and 2 stands for this case.
  EXPECT_EQ(list.profiles[1].blackInkType, MediaType::Gravure);
  EXPECT_EQ(list.toJSON(), (nlohmann::json{{"profiles", {component, component}}}));

  // The archive puts the list under its own key, unlike the plain JSON, whose top key is
  // "profiles".
  const auto archive = InkComponentsValueTransformer::reverseTransformedValue(list);
  EXPECT_EQ(nlohmann::json::parse(archive).begin().key(), "inkComponents");
  const auto back = InkComponentsValueTransformer::transformedValue(archive);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJSON(), list.toJSON());

  // Three ways to fail: a plain list without the archive key, text that is not JSON, and the right
  // key over an object without profiles. The transformer answers each with nullopt, while fromJSON
  // below throws.
  for (const std::string& bad : std::vector<std::string>{R"({"profiles":[]})", "not json", R"({"inkComponents":{}})"}) {
    EXPECT_EQ(InkComponentsValueTransformer::transformedValue({bad.begin(), bad.end()}), std::nullopt) << bad;
  }
  EXPECT_THROW(InkComponents::fromJSON(nlohmann::json::object()), platform::DecodingError);
  EXPECT_STREQ(InkComponentsValueTransformer::transformedValueClass(), "InkComponents");
  EXPECT_TRUE(InkComponentsValueTransformer::allowsReverseTransformation());
}
