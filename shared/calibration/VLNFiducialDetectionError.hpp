/*
 * Describes a failed target search as a kind plus the figures belonging to that kind, on top of
 * the message kept by platform::Error. The constructor is private, so new errors come from the
 * static factories, one for each kind.
 */
#pragma once
#include "platform/core/Error.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace shared {

// Why the target could not be found in an image.
class VLNFiducialDetectionError : public platform::Error {
 public:
  enum class Kind { imageTooSmall, latticeNotFound, pitchNonUniform, orientationAmbiguous, targetAppearsMirrored };

  static VLNFiducialDetectionError imageTooSmall(std::int64_t shortestSide, std::int64_t minimum);
  static VLNFiducialDetectionError latticeNotFound(const std::string& axis, double bestScore);
  static VLNFiducialDetectionError pitchNonUniform(double residualPixels, double limit);
  static VLNFiducialDetectionError orientationAmbiguous(std::vector<double> cornerLightness);
  static VLNFiducialDetectionError targetAppearsMirrored();

  Kind kind() const { return kind_; }
  // Payload fields default to zero or empty, so check kind() first: a zero in a field belonging to
  // another kind is not a measurement.
  std::int64_t shortestSide = 0, minimum = 0;  // imageTooSmall
  std::string axis;                            // latticeNotFound
  double bestScore = 0;                        // latticeNotFound
  double residualPixels = 0, limit = 0;        // pitchNonUniform
  std::vector<double> cornerLightness;         // orientationAmbiguous

 private:
  VLNFiducialDetectionError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  // Private with no setter, unlike the payload fields, which are public and can be filled in after
  // construction.
  Kind kind_;
};

}  // namespace shared
