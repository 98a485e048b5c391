/*
 * Declares the planner, whose result is a self-contained Plan: it holds copies of the page and
 * instrument beside the counts and margins, so ChartRaster can draw from it without the original
 * inputs. Impossible requests surface as PlanError instead of an empty plan.
 */
#pragma once
#include <cstdint>
#include <string>

#include "main/charts/InstrumentGeometry.hpp"
#include "main/charts/PageSize.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// How many patches of a size fit on a page for a strip-reading instrument:
// per strip, strips per sheet, sheets, and the margins the instrument forces.
class ChartSheetPlanner {
 public:
  // Requested minimums; the margins in the Plan may be larger.
  struct Margins {
    double sideMM = 12.7;
    double topMM = 12.7;
    double bottomMM = 19.05;
  };

  struct Plan {
    std::int64_t columns;
    std::int64_t rows;
    std::int64_t patchesPerSheet;
    std::int64_t sheets;
    std::int64_t patchesOnLastSheet;
    double patchWidthMM;
    double patchHeightMM;
    // Used width and height include the margins on both sides, not just the patches.
    double usedWidthMM;
    double usedHeightMM;
    bool stripLimitedByInstrument;
    double sideMarginMM;
    double topMarginMM;
    double bottomMarginMM;
    double rowSeparatorMM;
    PageSize page;
    InstrumentGeometry instrument;

    std::string summary() const;
  };

  class PlanError : public platform::Error {
   public:
    // patchTooSmall comes from the instrument's size check, noRoom from too little width or height
    // left between the margins.
    enum class Kind { patchTooSmall, noRoom };
    PlanError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

   private:
    Kind kind_;
  };

  // Throws PlanError.
  static Plan plan(std::int64_t patchCount, const InstrumentGeometry& instrument, const PageSize& page,
                   double patchWidthMM, double patchHeightMM, double separatorMM, const Margins& margins,
                   double rowSeparatorMM = 0.254);
  // Uses the default margins and the default row separator, whatever separatorMM is.
  static Plan plan(std::int64_t patchCount, const InstrumentGeometry& instrument, const PageSize& page,
                   double patchWidthMM, double patchHeightMM, double separatorMM = 0.254);
};

}  // namespace tool
