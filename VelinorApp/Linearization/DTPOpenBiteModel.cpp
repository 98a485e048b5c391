/*
 * Cuts the ink channels of a loaded quad curve to a band of input steps and passes the result to
 * the document and the editor window. Construction copies the document's input curves, and each
 * new pair of limits starts again from that copy, so limits do not accumulate. The window is held
 * weakly: once it has gone, the document is still updated and the reports are dropped.
 */
#include "VelinorApp/Linearization/DTPOpenBiteModel.hpp"

#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "platform/core/Text.hpp"

#include <cmath>

namespace app {

DTPOpenBiteModel::DTPOpenBiteModel(std::shared_ptr<QuadDataFile> document, std::weak_ptr<QuadEditorDelegate> window)
    : quadData(std::move(document)), delegate(std::move(window)) {
  if (quadData && quadData->inputQuadCurveArray) inputQuadCurve = *quadData->inputQuadCurveArray;
  detectsMatteBlack();
  if (auto d = delegate.lock()) d->quadEditorDidLoad(inputQuadCurve, quadData ? quadData->inkList : std::vector<std::string>{});
}

void DTPOpenBiteModel::detectsMatteBlack() {
  if (!quadData || quadData->inkList.size() != 10) return;
  if (platform::lowercased(quadData->inkList[9]).find("# mk") == std::string::npos) return;
  isP700 = true;
  const double x = inputQuadCurve.size() > 9 && !inputQuadCurve[9].empty() ? inputQuadCurve[9].back() : 0;
  if (inputQuadCurve.empty() || inputQuadCurve[0].empty()) {
    if (x > 0) kIndex = 9;
  } else if (x > inputQuadCurve[0].back()) {
    // An equal end value keeps index 0: ends of 0.6 against 0.4 choose 9, 0.4 against 0.4 do not.
    kIndex = 9;
  }
}

void DTPOpenBiteModel::applyLimits(double low, double high) {
  // Casting a double that does not fit an int is undefined, so this must run before the casts
  // below.
  const auto fits = [](double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0; };
  if (!fits(low) || !fits(high)) return;
  lowLimit = static_cast<int>(low);
  highLimit = static_cast<int>(high);
  std::vector<std::vector<double>> curves = inputQuadCurve;
  // A band of fewer than two steps has nothing to stretch: the curves stay.
  if (highLimit - lowLimit >= 2) {
    const CurveLimiter limiter(inputQuadCurve, lowLimit, highLimit);
    if (limiter.outputCurve) curves = *limiter.outputCurve;
  }
  if (quadData) quadData->outputQuadCurveArray = curves;
  const auto output = quadData && quadData->outputQuadCurveArray ? *quadData->outputQuadCurveArray
                                                                 : std::vector<std::vector<double>>{{}};
  if (auto d = delegate.lock()) {
    d->quadEditorDidUpdate(output);
    d->quadEditorDidUpdateAsync(output);
  }
}

}  // namespace app
