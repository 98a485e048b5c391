#pragma once
// The status of the symmetric positive-definite tridiagonal solve, as an error.

#include "platform/core/Error.hpp"

namespace app {

class LaPackError : public platform::Error {
 public:
  enum class Kind { leadingMinorNotPositiveDefinit, illegalValue, impossibleError };

  static LaPackError leadingMinorNotPositiveDefinit(long order);
  static LaPackError illegalValue(long argument);
  static LaPackError impossibleError();
  // Positive status i: leading minor i; negative -i: argument i.
  static LaPackError fromStatus(long status);

  Kind kind() const { return kind_; }
  long value() const { return value_; }

 private:
  LaPackError(Kind kind, long value, const std::string& message) : Error(message), kind_(kind), value_(value) {}
  Kind kind_;
  long value_;
};

}  // namespace app
