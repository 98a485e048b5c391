#pragma once
// A named ink component: the curves of a .quad with the Lab values measured
// from it and the paper surface its black ink suits. Made by decoding only;
// subclasses decode through the protected constructor.
#include "VelinorApp/CurveFiles/MediaType.hpp"
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace app {

class InkComponent {
 public:
  virtual ~InkComponent() = default;
  InkComponent(const InkComponent&) = default;
  InkComponent& operator=(const InkComponent&) = default;
  InkComponent(InkComponent&&) = default;
  InkComponent& operator=(InkComponent&&) = default;

  // Throws platform::DecodingError when "name", "labArray", "curveArray" or
  // "blackInkType" is missing or of the wrong kind.
  static InkComponent fromJSON(const nlohmann::json& json, const std::string& path = "");
  // Throws shared::EncodingError for a value that is not a finite number.
  nlohmann::json toJSON(const std::string& path = "") const;

  std::string name;
  std::vector<shared::CIELab> labArray;
  std::vector<std::vector<double>> curveArray;
  MediaType blackInkType = MediaType::Gloss;

 protected:
  // The archive-decoding constructor subclasses provide their own over.
  explicit InkComponent(const nlohmann::json& json, const std::string& path = "");
};

}  // namespace app
