/*
 * Rebuilds a chart from its recorded steps, replicates and seed; the sample fraction is the
 * default, not recorded.
 */
#include "main/ledger/ChartExportRecord.hpp"

namespace tool {

std::optional<StepWedgeChart> ChartExportRecord::rebuiltChart(const std::string& name) const {
  if (!chartSteps || !chartReplicates || !chartSeed) return std::nullopt;
  return StepWedgeChart(name, *chartSteps, *chartReplicates, StepWedgeChart::defaultSampleFraction, *chartSeed);
}

}  // namespace tool
