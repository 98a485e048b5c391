#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

namespace shared {

// A Lab colour. No range is enforced; readers may produce values outside 0...100.
// Ordering compares L* alone, so it is coarser than equality.
struct CIELab {
  double L = 0;
  double a = 0;
  double b = 0;

  CIELab() = default;
  CIELab(double L, double a, double b) : L(L), a(a), b(b) {}
  // A neutral of the given lightness.
  static CIELab fromL(double L) { return CIELab(L, 0, 0); }
  static CIELab fromLab(const std::array<double, 3>& lab) { return CIELab(lab[0], lab[1], lab[2]); }
  // From a single-precision (L, a, b) vector, widened to double.
  static CIELab fromVector(const std::array<float, 3>& v) { return CIELab(v[0], v[1], v[2]); }

  friend bool operator==(const CIELab& lhs, const CIELab& rhs) {
    return lhs.L == rhs.L && lhs.a == rhs.a && lhs.b == rhs.b;
  }
  friend bool operator<(const CIELab& lhs, const CIELab& rhs) { return lhs.L < rhs.L; }
  friend bool operator>(const CIELab& lhs, const CIELab& rhs) { return lhs.L > rhs.L; }
  friend bool operator<=(const CIELab& lhs, const CIELab& rhs) { return !(lhs > rhs); }
  friend bool operator>=(const CIELab& lhs, const CIELab& rhs) { return !(lhs < rhs); }

  // The density of the value's L*; none for none. L* 0 gives +inf, a negative L* NaN.
  static std::optional<double> logD(const std::optional<CIELab>& value);

  // "L*: %.2f a*: %+.2f b*: %+.2f"
  std::string debugDescription() const;

  // The keyed record {"L", "a", "b"} in that order, as process files and chrome
  // profiles embed it.
  nlohmann::ordered_json toJSON() const;
  // Throws platform::DecodingError when "L", "a" or "b" is missing or not a
  // number; other keys are ignored.
  static CIELab fromJSON(const nlohmann::json& json);
};

// The L* of a density: the exact inverse of CIELab::logD.
double convertDensityToLab(double density);

}  // namespace shared
