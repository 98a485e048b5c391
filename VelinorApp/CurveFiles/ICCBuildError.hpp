#pragma once
#include "platform/core/Error.hpp"

namespace app {

// Why a gray-ramp or darkroom profile was not built: a ramp that is too
// short, a grid outside 5 to 33, or a value that is not a finite number
// (invalidRamp); a tone curve of fewer than two entries (invalidTRC).
class ICCBuildError : public platform::Error {
 public:
  enum class Kind { invalidRamp, invalidTRC };
  explicit ICCBuildError(Kind kind)
      : platform::Error(kind == Kind::invalidRamp ? "The ramp cannot make a profile." : "The tone curve cannot make a profile."),
        kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace app
