#pragma once
// Packs every component of an ink profile into one set of .quad channels:
// each channel holds the samples of component 1 at the step table, then of
// component 2, and so on, padded with zeros to 256.
#include "VelinorApp/CurveMath/VLN_Profile.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class nSteps { n21, n51, n8, n11 };

class VLNtoQuadEncoder {
 public:
  std::optional<std::vector<std::vector<double>>> encodedQuad;
  std::optional<std::vector<std::string>> encdodedQuadStringArray;
  std::optional<std::string> profileName;
  std::optional<std::string> QTRHeader;
  std::optional<std::vector<std::string>> inkList;
  std::vector<std::string> names;
  std::vector<std::vector<std::vector<double>>> orgininals;
  std::vector<std::vector<std::vector<double>>> subCurves;
  std::vector<std::string> headerInfo;
  std::vector<int> lut51;
  std::vector<int> lut21;
  std::vector<int> lut8;

  // None when a component has no curves, when a sampled step lies past a
  // channel's values, or when the samples would not fit the 256 values of a
  // .quad channel (they would be cut off when written).
  static std::unique_ptr<VLNtoQuadEncoder> encode(const VLN_Profile& profile, nSteps steps,
                                                  const std::optional<std::string>& profileName);
  // The 51-step sampling when asked, else 21 steps.
  static std::unique_ptr<VLNtoQuadEncoder> encode(const VLN_Profile& profile, bool fiftyOneSteps,
                                                  const std::optional<std::string>& profileName) {
    return encode(profile, fiftyOneSteps ? nSteps::n51 : nSteps::n21, profileName);
  }
  // Why components of this many steps cannot be encoded, and what would fit,
  // as the sentences an alert shows; none when their samples fit the 256
  // values of a .quad channel.
  static std::optional<std::string> tooManySamples(std::size_t componentCount, nSteps steps);
  static std::string quadHeader(std::optional<long> inkCount);
  static std::optional<std::string> quadHeader(const std::optional<std::vector<std::string>>& profileInks,
                                               const std::vector<std::vector<std::vector<double>>>& curves);

  static std::vector<int> table21();
  static std::vector<int> table51();
  static std::vector<int> table8();
};

}  // namespace app
