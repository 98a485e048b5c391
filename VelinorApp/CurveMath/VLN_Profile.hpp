#pragma once
// An ink profile being edited or built: named components, the ink type of each
// channel, blend presets and the encoded .quad curve.

#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class VLN_Profile {
 public:
  VLN_Profile();

  std::optional<std::string> profileName;
  std::optional<std::vector<std::string>> inkList;  // channel marker lines
  long componentCount = 0;
  std::vector<std::shared_ptr<VLN_InkComponent>> inkComponents;
  std::optional<std::map<std::string, std::vector<BlendSetting>>> presets;
  std::optional<long> printerModelCode;
  std::optional<std::vector<std::vector<double>>> encodedQuad;
  std::map<std::string, KCMYInkType> inkTypeDict;

  std::vector<std::string> inkListfor4Ink;
  std::vector<std::string> inkListfor6Ink;
  std::vector<std::string> inkListfor7Ink;
  std::vector<std::string> inkListfor8Ink;
  std::vector<std::string> inkListforPro10Ink;
  std::vector<std::string> inkListfor10Ink;

  // The layout code of inkList: 4, 6, 7, 8, 10, 11 (Pro 10), 12 and 13 (the
  // two R1800-style lists); 8 when absent or unknown.
  long inkCount() const;
  // A later component with a name already stored replaces the earlier one.
  VLNInkProfileStruct asCodable() const;
};

}  // namespace app
