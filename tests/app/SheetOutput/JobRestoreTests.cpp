/*
 * Checks how a recorded print job is turned back into window settings: which output modes a
 * feature set offers, whether the recorded mode text is applied, refused or passed over, and which
 * source images must be reported as missing. The mode names reach the plan as text, so a case
 * pairs each text with the outcome expected while the window is in negative film mode.
 */
#include "VelinorApp/SheetOutput/JobRestore.hpp"

#include <gtest/gtest.h>

using namespace app;

TEST(JobRestore, OutputModesFollowTheFeatureSet) {
  SorvaneFeatureSet negativeOnly, withQTR, positiveOnly;
  negativeOnly.negativeDomain = true;
  withQTR.negativeDomain = withQTR.qtrIntegration = true;
  positiveOnly.qtrIntegration = true;  // QuadToneRIP alone offers no negative domain
  struct Case {
    // Held by reference, so the feature sets must outlive the cases. They do, since both live in
    // this test body.
    const SorvaneFeatureSet& features;
    bool film, qtr, positive;
  };
  for (const auto& c : std::vector<Case>{{negativeOnly, true, false, false},
                                         {withQTR, true, true, false},
                                         {positiveOnly, false, false, true}}) {
    EXPECT_EQ(JobRestore::offers(SheetOutputMode::negativeFilm, c.features), c.film);
    EXPECT_EQ(JobRestore::offers(SheetOutputMode::qtrPositive, c.features), c.qtr);
    EXPECT_EQ(JobRestore::offers(SheetOutputMode::positivePrint, c.features), c.positive);
  }

  // Without a ticket the plan touches no print system.
  PrintJobRecord job;
  // No case sets both fields: a known mode that the features offer is applied, a known one they
  // lack is refused, and a text that is not an exact mode name, such as QTRPositive with its
  // capitals, gives neither.
  struct ModeCase {
    std::optional<std::string> recorded;
    std::optional<SheetOutputMode> applied, refused;
  };
  for (const auto& c : std::vector<ModeCase>{
           {"qtrPositive", SheetOutputMode::qtrPositive, std::nullopt},
           {"positivePrint", std::nullopt, SheetOutputMode::positivePrint},
           {"negativeFilm", std::nullopt, std::nullopt},  // the mode it already has
           {"QTRPositive", std::nullopt, std::nullopt},
           {std::nullopt, std::nullopt, std::nullopt},
       }) {
    job.outputMode = c.recorded;
    const auto plan = JobRestore::plan(job, {}, SheetOutputMode::negativeFilm, withQTR);
    EXPECT_EQ(plan.outputMode, c.applied) << c.recorded.value_or("none");
    EXPECT_EQ(plan.refusedMode, c.refused) << c.recorded.value_or("none");
    EXPECT_FALSE(plan.ticket);
  }
}

TEST(JobRestore, MissingSourcesInSheetOrder) {
  SourceImageCache::Entries loaded;
  // The key alone counts as loaded; the entry stays empty.
  loaded["/p/a.tif"] = {};
  // Loaded paths drop out and the rest keep the order given: c, a, b with a loaded leaves c, b,
  // not sorted by name.
  const auto missing = JobRestore::missingSources({"/p/c.tif", "/p/a.tif", "/q/b.tif"}, loaded);
  EXPECT_EQ(missing, (std::vector<std::filesystem::path>{"/p/c.tif", "/q/b.tif"}));
  EXPECT_EQ(JobRestore::missingSourcesAlert(missing).informativeText,
            "These placements were restored as placeholders \u2014 relink or replace them before printing:\n\n"
            "\u2022 c.tif\n\u2022 b.tif");
}
