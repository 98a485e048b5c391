#pragma once

namespace app {

// The switches that decide which print-workflow features the windows offer.
// Readers take `current()` when they act and keep no copy.
struct SorvaneFeatureSet {
  bool negativeDomain = false;
  bool qtrIntegration = false;
  bool jobHistory = false;
  bool batchQueue = false;
  bool pixelPathColor = false;
  bool quadPrintersOnly = false;
  bool chartsPrintUnmanaged = false;

  // The one feature set this application ships with.
  static SorvaneFeatureSet product();

  // Process-wide, main thread only; the launch writes it once. Until then
  // it holds the product's value.
  static SorvaneFeatureSet& current();

  bool operator==(const SorvaneFeatureSet&) const = default;
};

}  // namespace app
