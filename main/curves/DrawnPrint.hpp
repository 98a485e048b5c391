#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "main/CorrectionCurve.hpp"
#include "main/curves/Aim.hpp"
#include "main/curves/MonotoneCurve.hpp"

namespace tool {

// The process's response to the ink actually sent, told by a measured sheet:
// each step's solved response against the value the drawing it was printed
// through sent there. A drawing that bends or turns between the chart's steps
// prints there too, so a print is judged at every level an 8-bit image holds,
// not only at the steps.
class DrawnPrint {
 public:
  struct Miss {
    double largest;  // fraction of the tonal range
    double atInput;  // normalized input (0 ... 1) where it is largest
  };

  // printedThrough: the curve the sheet was printed through as drawn (ink to
  // ink); stepInputs: the chart's steps; response: the solved response over
  // the inputs. None when the steps sent fewer than two different values.
  static std::optional<DrawnPrint> fromSheet(const CorrectionCurve& printedThrough,
                                             const std::vector<double>& stepInputs, const CorrectionCurve& response);

  // How far a print through `drawing` lands from the aim, at the 256 levels.
  Miss missThrough(const CorrectionCurve& drawing, Aim aim) const;

 private:
  explicit DrawnPrint(MonotoneCurve process) : process_(std::move(process)) {}
  MonotoneCurve process_;
};

}  // namespace tool
