#pragma once
// A list of named ink components, in JSON ({"profiles": [...]}) and in the
// archive form the settings store ({"inkComponents": [...]}).
#include "VelinorApp/CurveFiles/InkComponent.hpp"

#include <vector>

namespace app {

class InkComponents {
 public:
  std::vector<InkComponent> profiles;

  // Both throw platform::DecodingError (a missing key, a bad component).
  static InkComponents fromJSON(const nlohmann::json& json);
  static InkComponents fromArchive(const std::vector<std::uint8_t>& archive);
  // Both throw shared::EncodingError for a value that is not a finite number.
  nlohmann::json toJSON() const;
  std::vector<std::uint8_t> archived() const;
};

// Turns stored archives into InkComponents and back.
class InkComponentsValueTransformer {
 public:
  static const char* transformedValueClass() { return "InkComponents"; }
  static bool allowsReverseTransformation() { return true; }
  // None when the bytes are not an archive of components.
  static std::optional<InkComponents> transformedValue(const std::vector<std::uint8_t>& archive);
  static std::vector<std::uint8_t> reverseTransformedValue(const InkComponents& components);
};

}  // namespace app
