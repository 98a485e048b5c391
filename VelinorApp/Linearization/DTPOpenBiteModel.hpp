#pragma once
// The open-bite test of direct-to-plate work: a .quad limited to a band of
// input steps, each channel's band stretched over the 256 steps. Main thread
// only; reports are made synchronously.

#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Linearization/QuadEditorDelegate.hpp"

#include <memory>

namespace app {

class DTPOpenBiteModel {
 public:
  // The document must have its channels; it receives the limited curves.
  // Reports quadEditorDidLoad to the delegate.
  DTPOpenBiteModel(std::shared_ptr<QuadDataFile> quadData, std::weak_ptr<QuadEditorDelegate> delegate);

  std::shared_ptr<QuadDataFile> quadData;
  std::weak_ptr<QuadEditorDelegate> delegate;
  std::vector<std::vector<double>> inputQuadCurve;
  int lowLimit = 0;
  int highLimit = 255;  // not included
  bool isP700 = false;
  int kIndex = 0;

  void detectsMatteBlack();
  // Limits on the 0 ... 255 step scale, truncated toward zero. The band
  // [low, high) must fit the channels; a band that does not (empty,
  // reversed, too long) leaves the input channels unchanged. Limits that
  // are not finite (or do not fit an integer) are refused: nothing changes,
  // nothing is reported.
  void applyLimits(double low, double high);
};

}  // namespace app
