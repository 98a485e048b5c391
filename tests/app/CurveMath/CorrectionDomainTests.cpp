/*
 * Covers whether a correction curve belongs to the positive or the negative image, and how that
 * fact is kept: as a JSON string, as a marker line in a text file, and in UserDefaults under the
 * file's path. The orientation functions at the end use it to decide whether a curve must be
 * flipped before it is applied. The memory tests share one stored dictionary, so what it holds
 * beforehand affects them.
 */
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/UserDefaults.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using namespace app;

TEST(CorrectionDomain, TextsAndJSON) {
  EXPECT_EQ(rawValue(CorrectionDomain::negative), "negative");
  EXPECT_EQ(displayName(CorrectionDomain::positive), "Positive");
  EXPECT_EQ(explanation(CorrectionDomain::positive), "Applied to the positive image, before it is inverted.");
  EXPECT_EQ(explanation(CorrectionDomain::negative), "Applied to the finished negative, after inversion.");
  EXPECT_EQ(allCorrectionDomains(), (std::vector<CorrectionDomain>{CorrectionDomain::positive, CorrectionDomain::negative}));
  EXPECT_EQ(nlohmann::json(CorrectionDomain::positive).dump(), "\"positive\"");
  EXPECT_EQ(nlohmann::json("negative").get<CorrectionDomain>(), CorrectionDomain::negative);
  // Matching is case-sensitive here. Decoding throws on an unknown text or a non-string, while
  // correctionDomainFromRawValue returns an empty optional.
  EXPECT_THROW(nlohmann::json("Negative").get<CorrectionDomain>(), platform::DecodingError);
  EXPECT_THROW(nlohmann::json(1).get<CorrectionDomain>(), platform::DecodingError);
  EXPECT_FALSE(correctionDomainFromRawValue("NEGATIVE"));
}

TEST(CorrectionDomainMarker, LineAndScan) {
  EXPECT_EQ(CorrectionDomainMarker::line(CorrectionDomain::negative), "# VLN-DOMAIN: negative\n");
  struct Case {
    const char* text;
    std::optional<CorrectionDomain> expected;
  };
  // Case and spaces around the value do not matter, but the line may have nothing except white
  // space before the "#", and a space must follow it. A line with an unknown or extra word is
  // passed over and the scan goes on, so "sideways" does not hide the valid line after it.
  const Case cases[] = {
      {"#Color Lookup Table", std::nullopt},
      {"  \t# vln-domain:   POSITIVE \t\nLUT_1D_SIZE 256\n", CorrectionDomain::positive},
      {"# VLN-DOMAIN: sideways\n# VLN-DOMAIN: negative\n", CorrectionDomain::negative},
      {"#VLN-DOMAIN: negative\n", std::nullopt},
      {"x # VLN-DOMAIN: negative\n", std::nullopt},
      {"TITLE\r\n# VLN-DOMAIN: negative\r\n", CorrectionDomain::negative},
      {"# VLN-DOMAIN:negative", CorrectionDomain::negative},
      {"# VLN-DOMAIN: negative positive", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CorrectionDomainMarker::scan(c.text), c.expected) << c.text;
  for (CorrectionDomain d : allCorrectionDomains())
    EXPECT_EQ(CorrectionDomainMarker::scan(CorrectionDomainMarker::line(d)), d);
}

TEST(CorrectionDomainMemory, RemembersByStandardizedPath) {
  EXPECT_FALSE(CorrectionDomainMemory::domain("/curves/a.cube"));
  CorrectionDomainMemory::remember(CorrectionDomain::negative, "/curves/sub/../a.cube");
  EXPECT_EQ(CorrectionDomainMemory::domain("/curves/a.cube"), CorrectionDomain::negative);
  EXPECT_EQ(CorrectionDomainMemory::domain("/curves/./a.cube"), CorrectionDomain::negative);
  // A domain that is already known wins; the remembered one is used when the first argument is
  // empty.
  EXPECT_EQ(CorrectionDomainMemory::domain(std::nullopt, "/curves/a.cube"), CorrectionDomain::negative);
  EXPECT_EQ(CorrectionDomainMemory::domain(CorrectionDomain::positive, "/curves/a.cube"), CorrectionDomain::positive);
  CorrectionDomainMemory::remember(CorrectionDomain::positive, "/curves/b.cube");
  const auto stored = platform::UserDefaults::standard().dictionaryValue("CorrectionDomainByPath");
  ASSERT_TRUE(stored);
  // The whole dictionary is compared, so the key must hold no other entries when this test starts.
  // The keys are the standardized paths, with "sub/.." already resolved.
  EXPECT_EQ(*stored, nlohmann::json::parse(R"({"/curves/a.cube":"negative","/curves/b.cube":"positive"})"));

  CorrectionDomainMemory::forget("/curves/a.cube");
  CorrectionDomainMemory::forget("/curves/never.cube");
  EXPECT_FALSE(CorrectionDomainMemory::domain("/curves/a.cube"));
  EXPECT_EQ(CorrectionDomainMemory::domain("/curves/b.cube"), CorrectionDomain::positive);
}

TEST(CorrectionDomainMemory, ANonStringValueEmptiesTheMemory) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.set("CorrectionDomainByPath", nlohmann::json::parse(R"({"/a.cube":"negative","/b.cube":1})"));
  // One number among the values makes the whole dictionary unreadable, so even the valid entry for
  // /a.cube is not found.
  EXPECT_FALSE(CorrectionDomainMemory::domain("/a.cube"));
  CorrectionDomainMemory::remember(CorrectionDomain::positive, "/c.cube");
  // Storing starts again from that empty state, so both earlier entries are gone after the write.
  EXPECT_EQ(*defaults.dictionaryValue("CorrectionDomainByPath"), nlohmann::json::parse(R"({"/c.cube":"positive"})"));

  defaults.set("CorrectionDomainByPath", nlohmann::json::parse(R"({"/a.cube":"Negative"})"));
  EXPECT_FALSE(CorrectionDomainMemory::domain("/a.cube"));
  defaults.set("CorrectionDomainByPath", "not a dictionary");
  EXPECT_FALSE(CorrectionDomainMemory::domain("/a.cube"));
}

TEST(CorrectionCurveOrientation, FlipAndOrientation) {
  using namespace CorrectionCurveOrientation;
  // Flipping reverses the order and takes each value from 100: 0, 30, 100 becomes 100, 30, 0 and
  // then 0, 70, 100. A rising curve therefore stays rising.
  EXPECT_EQ(flipped({0, 30, 100}), (std::vector<double>{0, 70, 100}));
  EXPECT_EQ(flipped({10, 20}), (std::vector<double>{80, 90}));
  // A single value comes back unchanged, not as 58.
  EXPECT_EQ(flipped({42}), std::vector<double>{42});
  EXPECT_EQ(flipped({}), std::vector<double>{});
  const std::vector<double> curve{0, 12.5, 40, 71, 100};
  // Flipping twice restores the curve; these values survive the subtraction from 100 exactly, so
  // no tolerance is needed.
  EXPECT_EQ(flipped(flipped(curve)), curve);
  // A curve is flipped when its domain differs from the side it is wanted for, and passed through
  // otherwise.
  EXPECT_EQ(forNegative(curve, CorrectionDomain::negative), curve);
  EXPECT_EQ(forNegative(curve, CorrectionDomain::positive), flipped(curve));
  EXPECT_EQ(forPositive(curve, CorrectionDomain::positive), curve);
  EXPECT_EQ(forPositive(curve, CorrectionDomain::negative), flipped(curve));
}
