#pragma once
#include "main/charts/StepWedgeChart.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tool {

// A row of lightroom_chart_exports, copied out: one chart the tool wrote.
struct ChartExportRecord {
  std::int64_t id = 0;
  std::int64_t curveStateID = 0;
  double createdAt = 0;
  std::string chartIdentity;
  std::string footer;
  std::optional<std::int64_t> chartSteps;
  std::optional<std::int64_t> chartReplicates;
  std::optional<std::uint64_t> chartSeed;

  // The chart the export was printed from; nothing for exports recorded
  // before the ledger kept the chart's shape. Passes on the chart's failure.
  std::optional<StepWedgeChart> rebuiltChart(const std::string& name) const;

  friend bool operator==(const ChartExportRecord&, const ChartExportRecord&) = default;
};

}  // namespace tool
