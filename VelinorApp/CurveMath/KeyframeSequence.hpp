#pragma once
// Values at keyframe times, sampled linearly or by a cubic Hermite spline
// through the keys with Catmull-Rom tangents (one-sided at both ends). Keys are
// sorted stably by time; keys whose time is not a number take no part. A time
// before the first key gives the first value, after the last key the last
// value; a sequence without keys gives no value.

#include <optional>
#include <vector>

namespace app {

class KeyframeSequence {
 public:
  enum class InterpolationMode { linear, spline };

  // Values and times pair by index; extra entries of the longer list are ignored.
  KeyframeSequence(const std::vector<double>& values, const std::vector<double>& times);

  void setInterpolationMode(InterpolationMode mode) { mode_ = mode; }
  InterpolationMode interpolationMode() const { return mode_; }
  std::size_t count() const { return times_.size(); }

  std::optional<double> sample(double time) const;

 private:
  double tangent(std::size_t i) const;

  std::vector<double> times_;
  std::vector<double> values_;
  InterpolationMode mode_ = InterpolationMode::linear;
};

}  // namespace app
