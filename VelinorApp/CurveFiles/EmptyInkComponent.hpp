#pragma once
// A placeholder ink component: eight empty channels of the 8-ink layout.
// Nothing creates or archives one; decoding reads the base fields and leaves
// the channels empty.

#include "VelinorApp/CurveFiles/InkComponent.hpp"

#include <vector>

namespace app {

class EmptyInkComponent : public InkComponent {
 public:
  // Throws platform::DecodingError like InkComponent::fromJSON.
  explicit EmptyInkComponent(const nlohmann::json& json, const std::string& path = "");

  std::vector<double> k = std::vector<double>(256, 0.0);
  std::vector<double> lk = std::vector<double>(256, 0.0);
  std::vector<double> llk = std::vector<double>(256, 0.0);
  std::vector<double> c = std::vector<double>(256, 0.0);
  std::vector<double> m = std::vector<double>(256, 0.0);
  std::vector<double> y = std::vector<double>(256, 0.0);
  std::vector<double> lc = std::vector<double>(256, 0.0);
  std::vector<double> lm = std::vector<double>(256, 0.0);
};

}  // namespace app
