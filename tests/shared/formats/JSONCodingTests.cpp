/*
 * Checks how JSON lists become C++ members and how a decoding failure names its place. Curves
 * stands in for a real format: Decode builds it through fromJSON, which reads the members with an
 * ObjectReader, and the root path "profile" passed in by the test becomes the start of each error
 * key.
 */
#include "shared/formats/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace {

using platform::DecodingError;
namespace json = shared::json;

struct Curves {
  std::vector<std::vector<double>> curves;
  std::optional<std::vector<shared::CIELab>> lab;
  std::optional<std::vector<std::int64_t>> steps;
  static Curves fromJSON(const nlohmann::json& value, const std::string& path) {
    const json::ObjectReader reader(value, path);
    // Braced initialisers run left to right, so curves is read first and its error wins over one
    // in lab or steps.
    return {reader.required<std::vector<std::vector<double>>>("curves"),
            reader.optional<std::vector<shared::CIELab>>("lab"), reader.optional<std::vector<std::int64_t>>("steps")};
  }
};

// Lists decode without a path per element; a bad element still names its
// place exactly as before.
TEST(JSONCodingTest, ListsDecodeAndABadElementNamesItsPlace) {
  const auto good = json::Decode<Curves>::from(nlohmann::json::parse(R"({
      "curves": [[0, 0.5, 1], [], [2]],
      "lab": [{"L": 96, "a": 0, "b": 1.5, "note": "kept out"}],
      "steps": [0, 2.0, 4]})"),
                                               "profile");
  // Inner lists may be empty and differ in length.
  EXPECT_EQ(good.curves, (std::vector<std::vector<double>>{{0, 0.5, 1}, {}, {2}}));
  ASSERT_TRUE(good.lab);
  EXPECT_EQ(good.lab->front().L, 96);
  EXPECT_EQ(good.lab->front().b, 1.5);
  // 2.0 is accepted as the integer 2 because its fraction is zero; 2.5 in the cases below is not.
  EXPECT_EQ(good.steps, (std::vector<std::int64_t>{0, 2, 4}));

  struct Case {
    const char* document;
    DecodingError::Kind kind;
    const char* key;
    const char* message;
  };
  // Indexes count from 0, so the "x" in the second inner list is at curves[1][1]. Null and missing
  // are separate kinds for a required member.
  const Case cases[] = {
      {R"({"curves": [[0, 1], [0, "x"]]})", DecodingError::Kind::typeMismatch, "profile.curves[1][1]",
       "The value of \"profile.curves[1][1]\" is not a number."},
      {R"({"curves": [[0, 1], 3]})", DecodingError::Kind::typeMismatch, "profile.curves[1]",
       "The value of \"profile.curves[1]\" is not a list."},
      {R"({"curves": {}})", DecodingError::Kind::typeMismatch, "profile.curves",
       "The value of \"profile.curves\" is not a list."},
      {R"({"curves": null})", DecodingError::Kind::valueNotFound, "profile.curves",
       "The member \"profile.curves\" is null."},
      {R"({})", DecodingError::Kind::keyNotFound, "profile.curves", "The member \"profile.curves\" is missing."},
      {R"({"curves": [], "steps": [1, 2.5]})", DecodingError::Kind::typeMismatch, "profile.steps[1]",
       "The value of \"profile.steps[1]\" is not a whole number."},
      {R"({"curves": [], "lab": [{"L": 1, "a": 0, "b": 0}, {"L": 1, "a": 0}]})", DecodingError::Kind::keyNotFound,
       "profile.lab[1].b", "A Lab value has no \"b\". (at \"profile.lab[1]\")"},
  };
  for (const auto& c : cases) {
    try {
      json::Decode<Curves>::from(nlohmann::json::parse(c.document), "profile");
      // Reached only when decoding threw nothing; the loop then goes on with the next case.
      ADD_FAILURE() << c.document << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.document;
      EXPECT_EQ(error.key(), c.key) << c.document;
      EXPECT_STREQ(error.what(), c.message) << c.document;
    }
  }
}

}  // namespace
