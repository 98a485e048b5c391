#pragma once
#include <optional>
#include <string>

namespace tool {

// Where a reduction measures its fit error: at the 256 tones of an 8-bit
// image, or at the reduction's evenly spaced error samples.
enum class ErrorBasis { eightBitLevels, allInputs };

inline std::string rawValue(ErrorBasis basis) {
  return basis == ErrorBasis::eightBitLevels ? "eightBitLevels" : "allInputs";
}

inline std::optional<ErrorBasis> errorBasisFromRawValue(const std::string& raw) {
  if (raw == "eightBitLevels") return ErrorBasis::eightBitLevels;
  if (raw == "allInputs") return ErrorBasis::allInputs;
  return std::nullopt;
}

}  // namespace tool
