#pragma once
// Helpers the measurement tests share.

#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"

#include <string>
#include <vector>

namespace measurementtest {

// The text split at every line feed, as a reader's caller hands it over.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  if (text.empty()) return result;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find('\n', start);
    if (at == std::string::npos) {
      result.push_back(text.substr(start));
      return result;
    }
    result.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

inline std::vector<double> lightness(const std::vector<shared::CIELab>& values) {
  std::vector<double> L;
  for (const auto& v : values) L.push_back(v.L);
  return L;
}

// Counts complaints while it lives, as the tool's handler does, and puts the
// previous handler back afterwards.
class AlertCounter {
 public:
  AlertCounter() : previous_(shared::setMeasurementDataAlertHandler([this] { ++count_; })) {}
  ~AlertCounter() { shared::setMeasurementDataAlertHandler(std::move(previous_)); }
  AlertCounter(const AlertCounter&) = delete;
  AlertCounter& operator=(const AlertCounter&) = delete;
  int count() const { return count_; }

 private:
  int count_ = 0;
  shared::MeasurementDataAlertHandler previous_;
};

}  // namespace measurementtest
