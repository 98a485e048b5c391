#pragma once
// Names every measured ink strip and gives it a role: by the PiezoPro channel
// layouts (file name and a repeated black ramp), else by colour (neutral
// strips become blacks of one or two gray sets split by warmth, chromatic
// strips cyan, magenta or yellow toners). Pure computation.

#include "VelinorApp/CurveMath/CurveType.hpp"
#include "VelinorApp/CurveMath/InksetType.hpp"
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class PiezoProInkLayout { dualWarmFirst, dualCoolFirst, singleWarm, singleCool, legacyQTRSlotOrder };

class InkChannelClassifier {
 public:
  struct Result {
    std::string name;  // may be empty
    CurveType curve = CurveType::NotUsed;
    bool operator==(const Result&) const = default;
  };
  enum class Family { neutral, cyan, magenta, yellow };

  // Classifies at once; one result per strip, in strip order. A strip whose
  // printing channel is known (channelInks, by strip) is named by that
  // channel's ink: its colour and density then give only its role, and the
  // layout guessed from slot order gives way.
  InkChannelClassifier(const std::vector<std::shared_ptr<v2InkChannelSettings>>& strips,
                       const std::optional<std::string>& fileName, bool allowPiezoProLayouts,
                       const std::vector<std::optional<std::string>>& channelInks = {});

  std::vector<Result> classifications;
  std::optional<InksetType> detectedInkset;
  static constexpr double neutralChroma = 16.0;
  static constexpr double dualGapB = 4.5;
  static constexpr double blackRepeatTolerance = 1.5;
  std::optional<PiezoProInkLayout> detectedPiezoProLayout;

  // Chroma of at least 16 at hue [45, 135) where the strip is most chromatic.
  // Chroma and hue are the ink's own: the tint of the strip's paper patch,
  // as much of it as shows through each reading, is taken off first.
  static bool isYellowStrip(const v2InkChannelSettings& strip);
  // The lower-cased name without extension, split into runs of letters and digits.
  static std::vector<std::string> fileNameTokens(const std::optional<std::string>& fileName);
  static std::optional<PiezoProInkLayout> detectLayout(
      const std::vector<std::shared_ptr<v2InkChannelSettings>>& strips, const std::optional<std::string>& fileName);
  // The slot names of a layout for n strips; none where the layout has none.
  static std::optional<std::vector<std::string>> layoutNames(PiezoProInkLayout layout, std::size_t n);

 private:
  bool classifyPiezoPro(const std::vector<std::shared_ptr<v2InkChannelSettings>>& strips,
                        const std::optional<std::string>& fileName, bool channelsKnown);
  void classifyByColour(const std::vector<std::shared_ptr<v2InkChannelSettings>>& strips,
                        const std::vector<std::optional<std::string>>& channelInks);
};

}  // namespace app
