/*
 * Works out how patches of a given size divide into strips and sheets. The patch size is checked
 * against the instrument first, then margins are raised to its limits, and the room left decides
 * columns, rows and finally sheets. Later steps rely on the earlier checks, which end in a
 * PlanError if not even one patch fits. All lengths are millimetres; summary turns the finished
 * plan into text.
 */
#include "main/charts/ChartSheetPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Numbers.hpp"

namespace tool {
namespace {

std::string mm(double v) { return platform::shortestDescription(v); }

}  // namespace

ChartSheetPlanner::Plan ChartSheetPlanner::plan(std::int64_t patchCount, const InstrumentGeometry& instrument,
                                                const PageSize& page, double patchWidthMM, double patchHeightMM,
                                                double separatorMM) {
  return plan(patchCount, instrument, page, patchWidthMM, patchHeightMM, separatorMM, Margins());
}

ChartSheetPlanner::Plan ChartSheetPlanner::plan(std::int64_t patchCount, const InstrumentGeometry& instrument,
                                                const PageSize& page, double patchWidthMM, double patchHeightMM,
                                                double separatorMM, const Margins& margins, double rowSeparatorMM) {
  if (!instrument.accepts(patchWidthMM, patchHeightMM))
    throw PlanError(PlanError::Kind::patchTooSmall,
                    mm(patchWidthMM) + "x" + mm(patchHeightMM) + "mm patches are below the " + instrument.name +
                        "'s " + mm(instrument.minPatchWidthMM) + "x" + mm(instrument.minPatchHeightMM) +
                        "mm minimum — " + "it would read across patch boundaries and return blended colours");
  // A requested margin is a lower bound: the instrument's own minimum wins where it is larger.
  const double side = std::max(margins.sideMM, instrument.minStripEndMarginMM);
  const double top = std::max(margins.topMM, instrument.minLeadInMM);
  const double bottom = std::max(margins.bottomMM, instrument.minLeadOutMM);
  // The side margins count as part of the strip, so they come off the instrument's maximum length
  // as well as off the page width.
  const double stripRoom = instrument.maxStripLengthMM - 2 * side;
  const double pageRoom = page.widthMM - 2 * side;
  const double usableWidth = std::min(stripRoom, pageRoom);
  if (usableWidth < patchWidthMM)
    throw PlanError(PlanError::Kind::noRoom,
                    "nothing fits: a strip has only " + mm(usableWidth) + "mm of usable width");
  // Truncates towards zero. Infinity and NaN, as from a zero divisor, become 1, and large values
  // are clamped because converting a double outside the integer's range is undefined.
  auto wholePart = [](double v) -> std::int64_t {
    if (!std::isfinite(v)) return 1;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
  };
  // The leading separator pair is taken off first, then each patch brings its own pair. 190.5 mm
  // with 8 mm patches and 0.254 mm separators: 189.992 / 8.508 = 22.3, so 22. The minimum of 1
  // covers a strip where the patch fits but its separators do not.
  const std::int64_t columns =
      std::max<std::int64_t>(1, wholePart((usableWidth - 2 * separatorMM) / (patchWidthMM + 2 * separatorMM)));
  const double usableHeight = page.heightMM - top - bottom;
  if (usableHeight < patchHeightMM)
    throw PlanError(PlanError::Kind::noRoom,
                    "nothing fits: the sheet has only " + mm(usableHeight) + "mm of usable height");
  // Separators lie between rows, one fewer than the rows; adding one to the height makes the
  // division come out. 247.65 mm with 8 mm patches: 247.904 / 8.254 gives 30.
  const std::int64_t rows =
      std::max<std::int64_t>(1, wholePart((usableHeight + rowSeparatorMM) / (patchHeightMM + rowSeparatorMM)));
  const std::int64_t perSheet = columns * rows;
  // No patches still make one sheet, with 0 on the last. 1000 patches at 660 per sheet make 2
  // sheets, the last holding 340.
  const std::int64_t sheets = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::ceil(static_cast<double>(patchCount) / static_cast<double>(perSheet))));
  // Values are positional, so they have to follow the field order of Plan. The strip counts as
  // limited by the instrument if the page is strictly wider; equal widths count as limited by the
  // paper.
  Plan result{columns,
              rows,
              perSheet,
              sheets,
              patchCount - (sheets - 1) * perSheet,
              patchWidthMM,
              patchHeightMM,
              2 * side + (2 * separatorMM + (patchWidthMM + 2 * separatorMM) * static_cast<double>(columns)),
              bottom + (top + ((patchHeightMM + rowSeparatorMM) * static_cast<double>(rows) - rowSeparatorMM)),
              pageRoom > stripRoom,
              side,
              top,
              bottom,
              rowSeparatorMM,
              page,
              instrument};
  return result;
}

std::string ChartSheetPlanner::Plan::summary() const {
  using platform::formatC;
  std::string text = page.name + formatC(" (%.1f x %.1fmm), ", page.widthMM, page.heightMM) + instrument.name +
                     formatC(", %.1f x %.1fmm patches", patchWidthMM, patchHeightMM);
  text += "\n  " + std::to_string(columns) + " per strip x " + std::to_string(rows) + " strips = " +
          std::to_string(patchesPerSheet) + " per sheet";
  text += "\n  " + std::to_string(sheets) + " sheet(s), " + std::to_string(patchesOnLastSheet) + " on the last";
  text += formatC("\n  ink area %.1f x %.1fmm", usedWidthMM, usedHeightMM);
  // Added when a wider page would not lengthen the strips.
  if (stripLimitedByInstrument)
    text += "\n  strip length capped by the " + instrument.name + "'s guide, not the paper";
  return text;
}

}  // namespace tool
