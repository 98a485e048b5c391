#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/charts/StepWedgeChart.hpp"
#include "main/curves/StepReading.hpp"
#include "platform/core/Error.hpp"

namespace tool {

// A measurement file joined to the step-wedge chart it was measured from: one
// reading per tonal step, from a per-patch list (every patch, reading order)
// or a per-step list (one value per tonal step). Files are read by
// readMeasuredChart (main/commands/MeasuredChartReading.hpp).
class MeasuredChart {
 public:
  enum class Join { perPatch, perStep };

  class ReadError : public platform::Error {
   public:
    enum class Kind { unreadable, countMismatch, notEnoughSteps, readingsDisagree };
    static ReadError unreadable(const std::string& reason);
    static ReadError countMismatch(std::int64_t found, std::int64_t patches, std::int64_t steps);
    static ReadError notEnoughSteps(std::int64_t count);
    // The copies of a typical step disagree by `typical` L*; `worst` is the
    // step whose copies disagree most; `numbering` says how the file's
    // patches were taken (a sentence or two, ending in a blank).
    static ReadError readingsDisagree(double typical, double bound, const StepReading& worst,
                                      const std::string& numbering);
    Kind kind() const { return kind_; }

   private:
    ReadError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
    Kind kind_;
  };

  struct NoiseFloor {
    double mean;
    double worst;
    bool operator==(const NoiseFloor&) const = default;
  };

  MeasuredChart(StepWedgeChart chart, Join join, std::vector<StepReading> steps);

  // Copies of one value on one sheet, read by any instrument or scanner, stay
  // within a few L* of each other (even at 1.5 L* of noise per reading the
  // typical step spans under 4). Readings joined to the wrong patches spread
  // over a good part of the range the sheet's readings span, so on a sheet of
  // short range a fixed bound would let them through: the bound is a share of
  // that span, at least 2 and at most 8 L*.
  static double largestTypicalDisagreement(double sheetSpan);

  // The per-patch list when its count is the chart's patch count, else the
  // per-step list when its count is the chart's step count. A per-patch list
  // whose readings carry the chart's patch numbers (counted from 1, as
  // instruments number them, or from 0, as the chart's reference does) is
  // joined by number, else in reading order. A per-patch join whose typical
  // step disagrees by more than largestTypicalDisagreement of the readings'
  // span is refused; `lines` (each per-patch reading's file line, where
  // known) name a patch number that repeats.
  // Throws ReadError.
  static MeasuredChart fromReadings(const std::vector<double>& perPatch, const std::vector<double>& perStep,
                                    const StepWedgeChart& chart,
                                    const std::optional<std::vector<std::int64_t>>& patchNumbers = std::nullopt,
                                    const std::vector<std::size_t>& lines = {});
  static MeasuredChart joinPerPatch(const std::vector<double>& lightness, const StepWedgeChart& chart);
  static MeasuredChart joinPerStep(const std::vector<double>& lightness, const StepWedgeChart& chart);

  double paperLightness() const;
  double maxBlackLightness() const;
  double range() const;  // signed: paper minus full ink
  std::optional<NoiseFloor> noiseFloor() const;
  // The median spread of the steps read more than once; none without such a step.
  std::optional<double> typicalDisagreement() const;
  std::optional<double> replicateStandardDeviation() const;
  // Copies of the values were measured, and every copy reads the same.
  bool copiesAgreeExactly() const { return noiseFloor() && !replicateStandardDeviation(); }
  std::string report() const;

  // Of an already sorted list.
  static double median(const std::vector<double>& sorted);

  StepWedgeChart chart;
  Join join;
  std::vector<StepReading> steps;
};

}  // namespace tool
