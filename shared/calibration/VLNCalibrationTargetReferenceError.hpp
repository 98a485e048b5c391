#pragma once
#include "platform/core/Error.hpp"

#include <cstdint>
#include <string>

namespace shared {

// Why a calibration target reference file cannot be used; what() is the
// sentence for the user.
class VLNCalibrationTargetReferenceError : public platform::Error {
 public:
  enum class Kind { notJSON, wrongFormat, unsupportedVersion, missingField, malformedField, inconsistentGeometry };

  static VLNCalibrationTargetReferenceError notJSON(const std::string& underlyingDescription);
  static VLNCalibrationTargetReferenceError wrongFormat(const std::string& found);
  static VLNCalibrationTargetReferenceError unsupportedVersion(std::int64_t found, std::int64_t lowest,
                                                               std::int64_t highest);
  static VLNCalibrationTargetReferenceError missingField(const std::string& field);
  static VLNCalibrationTargetReferenceError malformedField(const std::string& field, const std::string& reason);
  static VLNCalibrationTargetReferenceError inconsistentGeometry(const std::string& detail);

  Kind kind() const { return kind_; }
  // The case's payload: the underlying description, the format found, the
  // field, or the geometry detail.
  std::string text;
  std::string reason;  // malformedField
  std::int64_t found = 0, lowest = 0, highest = 0;  // unsupportedVersion

 private:
  VLNCalibrationTargetReferenceError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
};

}  // namespace shared
