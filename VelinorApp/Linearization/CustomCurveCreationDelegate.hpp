#pragma once

#include "VelinorApp/CurveMath/CurveType.hpp"
#include "VelinorApp/CurveMath/InksetType.hpp"
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The multi-ink curve creation window. Called on the manager's own queue or
// inline on the thread that entered it; the window moves to the main queue
// itself, asynchronously (the main thread may be waiting to enter the
// manager). Every argument is a copy: channels handed over are not the
// manager's objects.
class CustomCurveCreationDelegate {
 public:
  using Channels = std::vector<std::shared_ptr<v2InkChannelSettings>>;
  using Classification = std::vector<std::pair<std::string, CurveType>>;
  virtual ~CustomCurveCreationDelegate() = default;
  // The final curve, possibly empty.
  virtual void showQuadCurves(const std::vector<std::vector<double>>& curves) = 0;
  virtual void showInkChannels(const Channels& channels) = 0;
  virtual void refreshInkRows(const Channels& channels, std::size_t fromRow) = 0;
  virtual void applyClassifiedRows(const Classification& rows, std::size_t fromRow) = 0;
  virtual void selectInkTypes(const Classification& rows, InksetType inkset) = 0;
  virtual void showLabGroups(const std::vector<Channels>& groups) = 0;
};

}  // namespace app
