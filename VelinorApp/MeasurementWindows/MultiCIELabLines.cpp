/*
 * Flattens the groups of ink channels into one list of graph lines, keeping their order.
 */
#include "VelinorApp/MeasurementWindows/MultiCIELabLines.hpp"

#include "VelinorApp/MeasurementWindows/InkColorForInkName.hpp"

namespace app {

std::vector<MultiCIELabLine> multiCIELabLines(const InkChannelGroups& groups) {
  std::vector<MultiCIELabLine> lines;
  for (const auto& group : groups) {
    for (const auto& channel : group) {
      if (!channel || !channel->limitedMeasurements) continue;
      MultiCIELabLine line;
      // The two fallbacks differ in case: "Black" is the text shown, "black" the name handed to
      // the palette lookup.
      line.label = channel->inkName.value_or("Black");
      line.color = inkColorForInkName(channel->inkName.value_or("black"));
      const auto& ramp = channel->limitedMeasurements->ouputLimitedCIELab;
      line.points.reserve(ramp.size());
      // x is the entry's index and not a percentage, so a ramp of 21 entries runs from 0 to 20.
      for (std::size_t i = 0; i < ramp.size(); ++i) line.points.emplace_back(static_cast<double>(i), ramp[i].L);
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace app
