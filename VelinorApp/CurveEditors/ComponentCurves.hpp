#pragma once
// The curve rules of the component curve editor: capping into the .quad
// range with a record of what was capped, summing components, the ink sum,
// the suggested component name and the texts of the capping report.
#include "VelinorApp/CurveMath/VLN_InkComponent.hpp"

#include <string>
#include <vector>

namespace app {

struct CappedChannel {
  std::string ink;
  int steps = 0;       // values above 65535
  bool atEnd = false;  // exactly the channel's last `steps` steps
  bool byBoost = false;
  friend bool operator==(const CappedChannel&, const CappedChannel&) = default;
};

struct CappedCurves {
  std::vector<std::vector<double>> curves;
  std::vector<CappedChannel> capped;
};

// Every value into 0 ... 65535 (NaN to 0); channels with values above 65535
// are recorded, named by their ink-list entry or "Channel N".
CappedCurves capCurves(const std::vector<std::vector<double>>& curves, const std::vector<std::string>& inkList,
                       bool byBoost);
bool hasValuesOutOfRange(const std::vector<std::vector<double>>& curves);
// Channel by channel and step by step onto the first set that has channels.
std::vector<std::vector<double>> summedCurves(const std::vector<std::vector<std::vector<double>>>& sets);
// Per step of the first channel: the sum of every channel's value / 655.35.
std::vector<double> inkSumPercent(const std::vector<std::vector<double>>& curves);
// "Black", "Yellow", "Cyan" or "Magenta" by the most chromatic Lab value,
// the paper's tint taken off (the lighter end of the ramp is the paper);
// the current name without Lab values.
std::string suggestedComponentName(const VLN_InkComponent& component);
std::string describeCappedChannel(const CappedChannel& channel);
// The first line of a component's .quad by the number of its channels.
std::string componentQuadHeaderLine(std::size_t inkCount);
// The component's name as a file name: "/" and NUL become "-".
std::string componentFileName(const std::string& name, const std::string& extension);

}  // namespace app
