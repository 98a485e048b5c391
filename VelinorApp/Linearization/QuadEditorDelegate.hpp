#pragma once

#include <string>
#include <vector>

namespace app {

// The reports of the .quad editor model and the open-bite model to their
// windows. Implementations may leave reports they have no use for empty.
class QuadEditorDelegate {
 public:
  using Curves = std::vector<std::vector<double>>;
  virtual ~QuadEditorDelegate() = default;
  virtual void quadEditorDidLoad(const Curves& curves, const std::vector<std::string>& inkList) = 0;
  virtual void quadEditorDidUpdate(const Curves& curves) = 0;
  virtual void quadEditorDidScale(const Curves& /*curves*/, double /*scale*/) {}
  // The report after the limits are applied.
  virtual void quadEditorDidUpdateAsync(const Curves& /*curves*/) {}
};

}  // namespace app
