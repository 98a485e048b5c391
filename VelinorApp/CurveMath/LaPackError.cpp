/*
 * Turns the integer status of a solve into an error that carries a kind, a number and a finished
 * message. The constructor is private, so errors are made through the named factories, and
 * fromStatus picks one by the sign of the status.
 */
#include "VelinorApp/CurveMath/LaPackError.hpp"

#include <string>

namespace app {

LaPackError LaPackError::leadingMinorNotPositiveDefinit(long order) {
  const std::string i = std::to_string(order);
  return LaPackError(Kind::leadingMinorNotPositiveDefinit, order,
                     "Error: The leading minor of order " + i +
                         " is not positive definite, and the solution has not been computed.  The factorization "
                         "has not been completed unless " +
                         i + " = N.");
}

LaPackError LaPackError::illegalValue(long argument) {
  return LaPackError(Kind::illegalValue, argument,
                     "Error: the " + std::to_string(argument) + "-th argument had an illegal value.");
}

LaPackError LaPackError::impossibleError() {
  return LaPackError(Kind::impossibleError, 0, "This error is impossible. If you are seeing this you do not exist.");
}

// Status 4 reports minor 4 and -3 reports argument 3. Status 0 still yields an error object, so
// test for it before calling.
LaPackError LaPackError::fromStatus(long status) {
  if (status > 0) return leadingMinorNotPositiveDefinit(status);
  if (status < 0) return illegalValue(-status);
  return impossibleError();
}

}  // namespace app
