/*
 * Takes named options and flags out of a word list and leaves the rest as positional words. Each
 * successful lookup removes what it matched, so a later call sees a shorter list. The order of
 * calls therefore matters: an option has to be read before a flag that might be its value.
 */
#include "main/Arguments.hpp"

#include <gtest/gtest.h>

#include "main/CommandFailure.hpp"

using tool::Arguments;

TEST(Arguments, OptionTakesTheNextWordWhateverItIs) {
  Arguments arguments({"CODE", "--out", "--install", "--dpi", "300"});
  // Reading out first removes both --out and --install, so the flag lookup after it finds nothing.
  EXPECT_EQ(arguments.option("out"), "--install");
  EXPECT_FALSE(arguments.flag("install"));
  EXPECT_EQ(arguments.option("dpi"), "300");
  EXPECT_EQ(arguments.words(), std::vector<std::string>{"CODE"});
  EXPECT_EQ(arguments.option("name"), std::nullopt);
}

TEST(Arguments, OnlyTheFirstOccurrenceIsTaken) {
  Arguments arguments({"--install", "x", "--install", "--out", "a", "--out", "b"});
  EXPECT_TRUE(arguments.flag("install"));
  EXPECT_EQ(arguments.option("out"), "a");
  EXPECT_EQ(arguments.words(), (std::vector<std::string>{"x", "--install", "--out", "b"}));
  EXPECT_EQ(arguments.positional(0), "x");
  EXPECT_EQ(arguments.positional(4), std::nullopt);
}

TEST(Arguments, EqualsAndShortFormsAreOrdinaryWords) {
  Arguments arguments({"--out=folder", "-o", "f"});
  EXPECT_EQ(arguments.option("out"), std::nullopt);
  EXPECT_EQ(arguments.words().size(), 3u);
}

TEST(Arguments, AnOptionAtTheEndNeedsAValue) {
  Arguments arguments({"CODE", "--out"});
  try {
    arguments.option("out");
    FAIL() << "no failure";
  } catch (const tool::CommandFailure& failure) {
    EXPECT_STREQ(failure.what(), "--out needs a value");
  }
}

TEST(Arguments, IntegerOptionsFallBackWhenNotWholeNumbers) {
  struct Case { const char* value; std::optional<std::int64_t> expected; };
  // A leading plus or minus is accepted, but a leading space, a fraction or an empty value gives
  // no number. The name and value are removed either way, which leaves just rest.
  const Case cases[] = {{"12", 12}, {"+7", 7}, {"-3", -3}, {"many", std::nullopt},
                        {"1.5", std::nullopt}, {" 4", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Arguments arguments({"--points", c.value, "rest"});
    EXPECT_EQ(arguments.integerOption("points"), c.expected);
    EXPECT_EQ(arguments.words(), std::vector<std::string>{"rest"});
  }
}
