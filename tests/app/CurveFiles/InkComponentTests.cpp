/*
 * Takes one small JSON object through decoding, field checks and re-encoding, then damages copies
 * of it to show that a missing key or an unknown ink type raises a decoding error.
 */
#include "VelinorApp/CurveFiles/InkComponent.hpp"

#include "platform/core/Error.hpp"

#include <gtest/gtest.h>

namespace {

// What a subclass of another subsystem does: decode through the base.
class DecodedComponent : public app::InkComponent {
 public:
  explicit DecodedComponent(const nlohmann::json& json) : app::InkComponent(json) {}
};

nlohmann::json componentJSON() {
  return nlohmann::json::parse(
      R"({"name":"Warm","labArray":[{"L":95.5,"a":0.25,"b":1.5}],"curveArray":[[0,100,65535]],"blackInkType":1})");
}

}  // namespace

TEST(InkComponent, DecodesAndEncodesItsFourKeys) {
  const auto component = app::InkComponent::fromJSON(componentJSON());
  EXPECT_EQ(component.name, "Warm");
  ASSERT_EQ(component.labArray.size(), 1u);
  EXPECT_EQ(component.labArray[0].b, 1.5);
  EXPECT_EQ(component.curveArray, (std::vector<std::vector<double>>{{0, 100, 65535}}));
  EXPECT_EQ(component.blackInkType, app::MediaType::Matte);
  // Compares JSON values, not text, so key order and spacing play no part.
  EXPECT_EQ(component.toJSON(), componentJSON());
  EXPECT_EQ(DecodedComponent(componentJSON()).name, "Warm");
}

TEST(InkComponent, EveryKeyIsRequired) {
  for (const char* key : {"name", "labArray", "curveArray", "blackInkType"}) {
    // A fresh copy for each pass, so exactly one key is missing at a time.
    auto json = componentJSON();
    json.erase(key);
    EXPECT_THROW(app::InkComponent::fromJSON(json), platform::DecodingError) << key;
  }
  auto json = componentJSON();
  // Raw value 3 is the last one the media types accept, so 4 is well formed JSON but still
  // refused.
  json["blackInkType"] = 4;
  EXPECT_THROW(app::InkComponent::fromJSON(json), platform::DecodingError);
}
