#pragma once
// The stored forms of ink profiles and ink components and their JSON, on the
// family's strict JSON coding: a missing required key, a value of the wrong
// type or an unknown ink type throws platform::DecodingError whose key is the
// member's path ("VLNInkComponents.Shadows.quad[0][3]"); absent or null
// optional keys give none. Encoding a number JSON cannot hold throws
// shared::EncodingError.

#include "platform/core/Error.hpp"
#include "shared/formats/EncodingError.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class KCMYInkType { gray, cyan, magenta, yellow, notUsed };

std::string rawValue(KCMYInkType type);
std::optional<KCMYInkType> kcmyInkTypeFromRawValue(std::string_view raw);

struct BlendSetting {
  std::optional<std::string> componentName;
  std::optional<std::vector<double>> componentPercentages;

  nlohmann::json toJSON(const std::string& path = "") const;
  static BlendSetting fromJSON(const nlohmann::json& json, const std::string& path = "");
  friend bool operator==(const BlendSetting&, const BlendSetting&) = default;
};

// One component as stored: the content of a .vlnc file.
struct VLNInkComponent {
  std::optional<std::string> ink;
  std::vector<std::string> inkList;
  std::vector<std::vector<double>> quad;  // one curve per ink channel
  std::vector<std::vector<double>> lab;   // one [L, a, b] per ramp step
  std::optional<std::string> notes;

  nlohmann::json toJSON(const std::string& path = "") const;
  static VLNInkComponent fromJSON(const nlohmann::json& json, const std::string& path = "");
  friend bool operator==(const VLNInkComponent&, const VLNInkComponent&) = default;
};

// A whole profile as stored.
struct VLNInkProfileStruct {
  std::optional<std::string> profileName;
  std::map<std::string, VLNInkComponent> VLNInkComponents;
  std::optional<std::map<std::string, KCMYInkType>> inkTypeDict;
  std::optional<std::map<std::string, std::vector<BlendSetting>>> blendPresets;
  std::optional<std::vector<std::vector<double>>> encodedQuad;

  nlohmann::json toJSON(const std::string& path = "") const;
  static VLNInkProfileStruct fromJSON(const nlohmann::json& json, const std::string& path = "");
  friend bool operator==(const VLNInkProfileStruct&, const VLNInkProfileStruct&) = default;
};

// Text forms; decoding text that is not JSON throws platform::DecodingError.
std::string encodeJSON(const nlohmann::json& json, bool pretty);
nlohmann::json decodeJSON(std::string_view text);

}  // namespace app
