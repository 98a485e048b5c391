#include "VelinorApp/SorvaneRIP/SorvaneRIPSaveOptions.hpp"

#include <gtest/gtest.h>

using namespace app;

namespace {

SorvaneRIPQueue queue(const std::string& name, const std::string& driver, long long channels,
                      std::vector<std::string> codes) {
  SorvaneRIPQueue q;
  q.name = name;
  q.driver = driver;
  q.channels = channels;
  q.inkCodes = std::move(codes);
  return q;
}

std::vector<std::string> titles(const SorvaneRIPSaveOptions& options) {
  std::vector<std::string> r;
  for (const auto& item : options.items()) r.push_back(item.isSeparator() ? "---" : item.title);
  return r;
}

const std::vector<std::string> eight = {"K", "LK", "LLK", "C", "LC", "M", "LM", "Y"};

}  // namespace

TEST(SorvaneRIPSaveOptions, NothingToOfferButNotSpecified) {
  for (bool offer : {false, true}) {
    const SorvaneRIPSaveOptions options({}, {"XX"}, offer);
    EXPECT_EQ(titles(options), std::vector<std::string>{"Not specified (the queue's printer)"});
    EXPECT_FALSE(options.installOn());
    EXPECT_FALSE(options.installEnabled());
    EXPECT_EQ(options.installTitle(), "Install into the queue after saving");
    EXPECT_EQ(options.resolutionItems().size(), 8u);
    EXPECT_EQ(options.resolutionText(), "Not recorded");
    EXPECT_TRUE(options.selectedTarget().isUnspecified());
  }
}

TEST(SorvaneRIPSaveOptions, QueuesThenRegistryPrinters) {
  const SorvaneRIPSaveOptions options({queue("Alpha", "escp2-p900", 8, eight), queue("Beta", "escp2-zz", 4, {"K", "C", "M", "Y"})},
                                      {"K", "LK", "LLK"}, false);
  const auto t = titles(options);
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], "Alpha  \u2014  Epson SureColor P900, 8 channels");
  EXPECT_EQ(t[1], "Beta  \u2014  escp2-zz (lacks LK, LLK)");
  EXPECT_EQ(t[2], "---");
  EXPECT_NE(std::find(t.begin(), t.end(), "Epson SureColor P800  (escp2-p800, 8 channels)"), t.end());
  EXPECT_EQ(std::find(t.begin(), t.end(), "Epson SureColor P900  (escp2-p900, 8 channels)"), t.end());
  EXPECT_NE(t.back(), "Not specified (the queue's printer)");
  EXPECT_EQ(options.selectedTarget().queue()->name, "Alpha");
  EXPECT_TRUE(options.installOn());
  EXPECT_TRUE(options.installEnabled());
  EXPECT_EQ(options.installTitle(), "Install into Alpha after saving");

  const SorvaneRIPSaveOptions onlyOthers({queue("Beta", "escp2-zz", 4, {"K", "C", "M", "Y"})}, {"K", "LK"}, true);
  EXPECT_EQ(onlyOthers.selectedTarget().queue()->name, "Beta");
  EXPECT_TRUE(onlyOthers.installEnabled());
  EXPECT_FALSE(onlyOthers.installOn());
  EXPECT_EQ(titles(onlyOthers).back(), "Not specified (the queue's printer)");
}

TEST(SorvaneRIPSaveOptions, ResolutionsFollowTheSelection) {
  auto alpha = queue("Alpha", "escp2-p900", 8, eight);
  alpha.resolutions = {{"720dpi", "720 DPI", "720x720sw"}, {"1440dpi", "1440 DPI", "1440x720sw"}};
  alpha.defaultResolutionChoice = "1440dpi";
  auto gamma = queue("Gamma", "escp2-p800", 8, eight);
  gamma.resolutions = {{"2880dpi", "2880 DPI", "2880x1440sw"}};
  gamma.defaultResolutionChoice = "2880dpi";
  SorvaneRIPSaveOptions options({alpha, gamma}, {"K"}, true);
  EXPECT_EQ(options.resolutionItems(), (std::vector<std::string>{"Not recorded", "720x720sw  \u2014  720 DPI",
                                                                 "1440x720sw  \u2014  1440 DPI"}));
  EXPECT_EQ(options.resolutionText(), "1440x720sw  \u2014  1440 DPI");
  EXPECT_EQ(options.resolution(), "1440x720sw");

  options.setResolutionText("1440x720sw   my comment");
  options.selectItem(static_cast<int>(options.items().size()) - 1);  // Not specified
  EXPECT_TRUE(options.selectedTarget().isUnspecified());
  EXPECT_FALSE(options.installEnabled());
  EXPECT_TRUE(options.installOn());
  EXPECT_EQ(options.resolutionText(), "1440x720sw");
  options.selectItem(1);  // Gamma: its own default
  EXPECT_EQ(options.resolutionText(), "2880x1440sw  \u2014  2880 DPI");

  for (const char* none : {"Not recorded", "", "   "}) {
    options.setResolutionText(none);
    EXPECT_EQ(options.resolution(), std::nullopt) << none;
  }
  // A separator cannot be chosen; a bad index reads as not specified.
  const auto before = options.selectedItem();
  for (std::size_t i = 0; i < options.items().size(); ++i)
    if (options.items()[i].isSeparator()) options.selectItem(static_cast<int>(i));
  EXPECT_EQ(options.selectedItem(), before);
  options.selectItem(-1);
  EXPECT_TRUE(options.selectedTarget().isUnspecified());
}
