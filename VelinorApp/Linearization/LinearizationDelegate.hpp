#pragma once

#include <vector>

namespace app {

// The linearization window. Both reports come on the thread of the step that
// makes them (the model's work queue, or the main thread for a manual curve);
// the window moves to the main queue itself.
class LinearizationDelegate {
 public:
  virtual ~LinearizationDelegate() = default;
  // Empty when there are no linearized channels.
  virtual void showLinearizedQuad(const std::vector<std::vector<double>>& channels) = 0;
  virtual void refreshLabView() = 0;
};

}  // namespace app
